#include "features/markdown_field/widgets/email_copy_overlay.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/clipboard.h>

#include <algorithm>
#include <set>

#include "utils/email_addresses.h"

namespace kestrova::home {

namespace {

EmailCopyButtonFactory& installedFactory() {
    static EmailCopyButtonFactory factory;
    return factory;
}

// Links, wiki links, code and hidden markup are not plain text: their addresses get no button.
constexpr const char* kNotPlainTags[] = {"md-link", "md-hidden", "md-math", "md-syntax"};

}  // namespace

void setEmailCopyButtonFactory(EmailCopyButtonFactory factory) {
    installedFactory() = std::move(factory);
}

EmailCopyOverlay::EmailCopyOverlay(Gtk::TextView& view) : view_(view) {
    auto table = view_.get_buffer()->get_tag_table();
    gap_ = table->lookup("md-email-gap");
    if (!gap_) {
        // Pango puts half of a character's letter spacing before it: the character after the
        // address carries twice the gap.
        gap_ = Gtk::TextTag::create("md-email-gap");
        gap_->property_letter_spacing() = 2 * kGap * PANGO_SCALE;
        table->add(gap_);
    }
    // A new width wraps the lines again. Only a change of width: placing the buttons itself
    // allocates the view once more.
    allocated_ = view_.signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
        if (allocation.get_width() != lastWidth_) {
            lastWidth_ = allocation.get_width();
            schedule();
        }
    });
}

EmailCopyOverlay::~EmailCopyOverlay() {
    pending_.disconnect();
    allocated_.disconnect();
    for (auto& placed : placed_) {
        view_.remove(*placed.widget);  // managed: this frees it
    }
}

Gtk::Widget* EmailCopyOverlay::makeButton(const std::string& address) {
    if (const auto& factory = installedFactory()) {
        if (Gtk::Widget* made = factory(address)) {
            return made;
        }
    }
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_image_from_icon_name("edit-copy-symbolic", Gtk::ICON_SIZE_MENU);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_focus_on_click(false);
    button->set_can_focus(false);
    button->set_tooltip_text("Copy " + address);
    button->signal_clicked().connect([address] { Gtk::Clipboard::get()->set_text(address); });
    return button;
}

void EmailCopyOverlay::schedule() {
    if (pending_.connected()) {
        return;
    }
    // After the view's own layout pass (redraw and validation run at higher priorities), so the
    // character positions are those of the latest text.
    pending_ = Glib::signal_idle().connect(
        [this] {
            refresh();
            return false;
        },
        Glib::PRIORITY_DEFAULT_IDLE);
}

void EmailCopyOverlay::refresh() {
    pending_.disconnect();
    auto buffer = view_.get_buffer();
    auto table = buffer->get_tag_table();
    std::vector<Glib::RefPtr<Gtk::TextTag>> notPlain;
    for (const char* name : kNotPlainTags) {
        if (auto tag = table->lookup(name)) {
            notPlain.push_back(tag);
        }
    }
    const std::string text = buffer->get_text(true);
    struct Found {
        std::string address;
        int last = 0;  // character offset of the address's last character
    };
    std::vector<Found> found;
    std::set<int> wanted;  // offsets of the characters after an address that carry the gap
    for (const auto& match : utils::findEmailAddresses(text)) {
        const int end =
            static_cast<int>(g_utf8_pointer_to_offset(text.data(), text.data() + match.end));
        const auto last = buffer->get_iter_at_offset(end - 1);
        const bool plain = std::none_of(notPlain.begin(), notPlain.end(),
                                        [&](const auto& tag) { return last.has_tag(tag); });
        if (!plain) {
            continue;
        }
        const auto after = buffer->get_iter_at_offset(end);
        if (!after.ends_line()) {
            wanted.insert(end);
        }
        found.push_back({match.address, end - 1});
    }
    // Only gaps that come or go change the tag: a tag change lays its lines out again.
    std::set<int> tagged;
    for (auto at = buffer->begin(); !at.is_end();) {
        if (at.has_tag(gap_)) {
            tagged.insert(at.get_offset());
            at.forward_char();
        } else if (!at.forward_to_tag_toggle(gap_)) {
            break;
        }
    }
    for (const int offset : tagged) {
        if (wanted.count(offset) == 0) {
            buffer->remove_tag(gap_, buffer->get_iter_at_offset(offset),
                               buffer->get_iter_at_offset(offset + 1));
        }
    }
    for (const int offset : wanted) {
        if (tagged.count(offset) == 0) {
            buffer->apply_tag(gap_, buffer->get_iter_at_offset(offset),
                              buffer->get_iter_at_offset(offset + 1));
        }
    }
    // Placed once the gaps are in, since a gap earlier on the line moves the addresses after it.
    std::vector<Placed> old = std::move(placed_);
    placed_.clear();
    // An address that ends a line has no gap behind it on that line: at a hard line end nothing
    // follows it, and at a soft wrap the space that carries the gap hangs past the edge. Its
    // button then keeps to the line's end inside the view, where it can still be clicked.
    Gdk::Rectangle shown;
    view_.get_visible_rect(shown);
    const int rightmost = shown.get_x() + shown.get_width() - kGap;
    for (const auto& [address, last] : found) {
        Gdk::Rectangle rect;
        view_.get_iter_location(buffer->get_iter_at_offset(last), rect);
        if (rect.get_width() <= 0 || rect.get_height() <= 0) {
            continue;
        }
        Placed placed;
        placed.address = address;
        placed.x = std::max(shown.get_x(), std::min(rect.get_x() + rect.get_width(), rightmost));
        placed.y = rect.get_y() + std::max(0, (rect.get_height() - kGap) / 2);
        // A button for the same address is moved rather than made again (it may be showing
        // its "copied" mark).
        const auto reuse =
            std::find_if(old.begin(), old.end(),
                         [&address = address](const Placed& p) { return p.address == address; });
        if (reuse != old.end()) {
            placed.widget = reuse->widget;
            const bool moved = reuse->x != placed.x || reuse->y != placed.y;
            old.erase(reuse);
            if (moved) {
                view_.move_child(*placed.widget, placed.x, placed.y);
            }
        } else {
            placed.widget = makeButton(address);
            placed.widget->set_size_request(kGap, kGap);
            view_.add_child_in_window(*placed.widget, Gtk::TEXT_WINDOW_TEXT, placed.x, placed.y);
            placed.widget->show();
        }
        placed_.push_back(placed);
    }
    for (auto& gone : old) {
        view_.remove(*gone.widget);
    }
}

}  // namespace kestrova::home
