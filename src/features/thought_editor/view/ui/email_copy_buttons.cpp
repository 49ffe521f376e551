#include "features/thought_editor/view/ui/email_copy_buttons.h"

#include <gtkmm/button.h>
#include <gtkmm/clipboard.h>

#include <set>

namespace kestrova::thought_editor::view {

EmailCopyButtons::EmailCopyButtons(DocumentView& view, EmailCopyButtonFactory factory)
    : view_(view), factory_(std::move(factory)) {
    auto table = view_.get_buffer()->get_tag_table();
    auto tag = [&](const char* name, double spacing) {
        auto found = table->lookup(name);
        if (!found) {
            found = Gtk::TextTag::create(name);
            found->property_letter_spacing() = static_cast<int>(spacing * PANGO_SCALE);
            table->add(found);
        }
        return found;
    };
    gap_ = tag("kv-email-copy-gap", 2 * kEmailCopyGap);
}

EmailCopyButtons::~EmailCopyButtons() {
    for (auto& placed : placed_) {
        view_.remove(*placed.widget);  // managed: this frees it
    }
}

Gtk::Widget* EmailCopyButtons::makeButton(const std::string& address) {
    if (factory_) {
        if (Gtk::Widget* made = factory_(address)) {
            return made;
        }
    }
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_image_from_icon_name("edit-copy-symbolic", Gtk::ICON_SIZE_MENU);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_focus_on_click(false);
    button->set_can_focus(false);
    button->set_tooltip_text("Copy " + address);
    button->get_style_context()->add_class("kv-email-copy");
    button->signal_clicked().connect([address] { Gtk::Clipboard::get()->set_text(address); });
    return button;
}

void EmailCopyButtons::setHidden(bool hidden) {
    if (hidden_ == hidden) {
        return;
    }
    hidden_ = hidden;
    for (auto& placed : placed_) {
        placed.widget->set_visible(!hidden);
    }
}

std::set<int> EmailCopyButtons::taggedGaps() const {
    // Through the tag's toggles: the buffer's tree skips text without them, so this costs
    // nothing in a note with no address.
    std::set<int> offsets;
    auto buffer = view_.get_buffer();
    auto at = buffer->begin();
    if (!at.has_tag(gap_) && !at.forward_to_tag_toggle(gap_)) {
        return offsets;
    }
    while (!at.is_end()) {
        auto end = at;
        end.forward_to_tag_toggle(gap_);
        for (int o = at.get_offset(); o < end.get_offset(); ++o) {
            offsets.insert(o);
        }
        at = end;
        if (!at.forward_to_tag_toggle(gap_)) {
            break;
        }
    }
    return offsets;
}

void EmailCopyButtons::rescan() {
    // Blocks are immutable: one still in its place since the last scan has the same gaps. This
    // runs over every block of the note after each change, so only changed ones are read again.
    const Document& document = view_.editor().document();
    std::vector<Scanned> scanned;
    scanned.reserve(document.size());
    withGaps_.clear();
    for (std::size_t i = 0; i < document.size(); ++i) {
        const BlockPtr& block = document.at(i);
        if (i < scanned_.size() && scanned_[i].block == block) {
            scanned.push_back(std::move(scanned_[i]));
        } else {
            scanned.push_back({block, emailCopyGaps(*block)});
        }
        if (!scanned.back().gaps.empty()) {
            withGaps_.push_back(i);
        }
    }
    scanned_ = std::move(scanned);
}

void EmailCopyButtons::refresh() {
    if (scannedStale_ || scanned_.size() != view_.editor().document().size()) {
        rescan();
        scannedStale_ = false;
    }
    auto buffer = view_.get_buffer();
    struct Found {
        std::string address;
        int last = 0;  // buffer offset of the address's last character
    };
    std::vector<Found> found;
    // Only gaps that come or go change the tag: a tag change over a range lays all its lines
    // out again, and this runs after every change of the note and of the view's size.
    std::set<int> stale = taggedGaps();
    std::vector<int> wanted;
    for (const std::size_t i : withGaps_) {
        const auto& [block, gaps] = scanned_[i];
        for (const auto& gap : gaps) {
            const auto last = view_.binding().iterAt({block->id, gap.end - 1}, i);
            const auto end = view_.binding().iterAt({block->id, gap.end}, i);
            if (!last || !end) {
                continue;
            }
            if (!end->ends_line() && stale.erase(end->get_offset()) == 0) {
                wanted.push_back(end->get_offset());
            }
            found.push_back({gap.address, last->get_offset()});
        }
    }
    for (const int offset : stale) {
        buffer->remove_tag(gap_, buffer->get_iter_at_offset(offset),
                           buffer->get_iter_at_offset(offset + 1));
    }
    for (const int offset : wanted) {
        buffer->apply_tag(gap_, buffer->get_iter_at_offset(offset),
                          buffer->get_iter_at_offset(offset + 1));
    }
    // Placed once the gaps are in, since a gap earlier on the line moves the addresses after it.
    std::vector<Placed> old = std::move(placed_);
    placed_.clear();
    for (const auto& [address, last] : found) {
        Gdk::Rectangle rect;
        view_.get_iter_location(buffer->get_iter_at_offset(last), rect);
        if (rect.get_width() <= 0 || rect.get_height() <= 0) {
            continue;
        }
        // Right after the address's last character: the gap, or the free end of the line.
        Placed placed;
        placed.address = address;
        placed.x = rect.get_x() + rect.get_width();
        placed.y = rect.get_y();
        // A button for the same address is moved rather than made again.
        const auto reuse =
            std::find_if(old.begin(), old.end(),
                         [&address = address](const Placed& p) { return p.address == address; });
        if (reuse != old.end()) {
            placed.widget = reuse->widget;
            old.erase(reuse);
            view_.move_child(*placed.widget, placed.x, placed.y);
        } else {
            placed.widget = makeButton(address);
            placed.widget->set_size_request(static_cast<int>(kEmailCopyGap), rect.get_height());
            view_.add_child_in_window(*placed.widget, Gtk::TEXT_WINDOW_TEXT, placed.x, placed.y);
        }
        placed.widget->set_visible(!hidden_);
        placed_.push_back(placed);
    }
    for (auto& gone : old) {
        view_.remove(*gone.widget);
    }
}

}  // namespace kestrova::thought_editor::view
