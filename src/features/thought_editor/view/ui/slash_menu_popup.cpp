/*
 * Keeps a card of command rows beside the document view's caret. show() stores the trigger and the
 * matches, settles the highlighted row, rebuilds the list and asks place() for a position; without
 * one the card is not shown. moveHighlight() and a click on a row change the same index, which
 * confirm() turns into a command for the run callback. The matches are held as bare pointers, so
 * the commands must outlive the time they are listed.
 */
#include "features/thought_editor/view/ui/slash_menu_popup.h"

#include <glibmm/markup.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <algorithm>

#include "features/thought_editor/view/ui/popup_card.h"

namespace kestrova::thought_editor::view {

SlashMenuPopup::SlashMenuPopup(Gtk::Overlay& overlay, DocumentView& view,
                               std::function<void(const SlashCommand&)> run)
    : overlay_(overlay), view_(view), run_(std::move(run)) {
    card_.get_style_context()->add_class("kv-slash-menu");
    styleAsPopupCard(card_);
    card_.set_shadow_type(Gtk::SHADOW_NONE);
    card_.set_halign(Gtk::ALIGN_START);
    card_.set_valign(Gtk::ALIGN_START);
    card_.set_no_show_all(true);
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    list_.set_selection_mode(Gtk::SELECTION_SINGLE);
    list_.set_can_focus(false);
    list_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
        highlighted_ = row->get_index();
        confirm();
    });
    scroller_.add(list_);
    card_.add(scroller_);
    // show() later reveals only the card itself, so what lies inside it is made visible here.
    scroller_.show_all();
    overlay_.add_overlay(card_);
    overlay_.set_overlay_pass_through(card_, false);
}

SlashMenuPopup::~SlashMenuPopup() {
    // The card is a member, so it leaves the overlay before it is destroyed. The cast is needed
    // because Gtk::Bin's remove() without arguments hides the one that takes a widget.
    static_cast<Gtk::Container&>(overlay_).remove(card_);
}

void SlashMenuPopup::show(const SlashTrigger& trigger, std::vector<const SlashCommand*> matches) {
    // The same query while shown keeps the user's row, for example when only the caret's place
    // changed.
    if (trigger.query != lastQuery_ || !shown_) {
        highlighted_ = 0;
        lastQuery_ = trigger.query;
    }
    trigger_ = trigger;
    matches_ = std::move(matches);
    // With 3 matches an index of 5 becomes 2. With none, the inner max keeps the upper bound at 0,
    // as std::clamp needs a bound not below the lower one.
    highlighted_ = std::clamp(highlighted_, 0, std::max(0, static_cast<int>(matches_.size()) - 1));
    rebuildRows();
    if (!place()) {
        hide();
        return;
    }
    shown_ = true;
    card_.show();
}

bool SlashMenuPopup::place() {
    const auto caret = view_.caretRect();
    int x = 0;
    int y = 0;
    if (!caret ||
        !view_.translate_coordinates(overlay_, static_cast<int>(caret->x),
                                     static_cast<int>(caret->y + caret->height + 6), x, y)) {
        return false;
    }
    SlashMenuRoom room;
    room.screenWidth = overlay_.get_allocated_width();
    room.screenHeight = overlay_.get_allocated_height();
    // The anchor stays 12 pixels inside the overlay: at a width of 800 an x of 795 becomes 788.
    // The max keeps the range valid when the overlay is narrower than 24.
    const double ax = std::clamp<double>(x, 12, std::max(12.0, room.screenWidth - 12));
    const double ay = std::clamp<double>(y, 12, std::max(12.0, room.screenHeight - 12));
    placement_ = placeSlashMenu(ax, ay, room, static_cast<int>(matches_.size()));
    if (!placement_.shown) {
        return false;
    }
    card_.set_margin_start(static_cast<int>(placement_.left));
    card_.set_margin_top(static_cast<int>(placement_.top));
    card_.set_size_request(static_cast<int>(placement_.width), -1);
    scroller_.set_size_request(-1, static_cast<int>(std::max(80.0, placement_.height)));
    return true;
}

void SlashMenuPopup::hide() {
    if (!shown_) {
        return;
    }
    shown_ = false;
    card_.hide();
    trigger_.reset();
    matches_.clear();
    highlighted_ = 0;
    lastQuery_.clear();
}

void SlashMenuPopup::moveHighlight(int delta) {
    if (matches_.empty()) {
        return;
    }
    highlighted_ = wrapSlashIndex(highlighted_, delta, static_cast<int>(matches_.size()));
    if (auto* row = list_.get_row_at_index(highlighted_)) {
        list_.select_row(*row);
    }
}

void SlashMenuPopup::confirm() {
    if (matches_.empty()) {
        return;
    }
    const auto index = static_cast<std::size_t>(
        std::clamp(highlighted_, 0, static_cast<int>(matches_.size()) - 1));
    // A copy, so the callback's command does not depend on what the call does to the list.
    const SlashCommand command = *matches_[index];
    run_(command);
}

void SlashMenuPopup::rebuildRows() {
    // get_children() returns its own vector, so removing rows does not disturb the loop.
    for (auto* child : list_.get_children()) {
        // The rows are managed: the list held the last reference, so removing one frees it.
        list_.remove(*child);
    }
    for (const auto* command : matches_) {
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
        auto* head = Gtk::manage(new Gtk::Label());
        // Markup is parsed here, so the id and title are escaped; the description is set as plain
        // text.
        head->set_markup(Glib::Markup::escape_text("/" + command->id + "  ") + "<b>" +
                         Glib::Markup::escape_text(command->title) + "</b>");
        head->set_xalign(0);
        auto* description = Gtk::manage(new Gtk::Label(command->description));
        description->set_xalign(0);
        description->set_lines(2);
        description->set_ellipsize(Pango::ELLIPSIZE_END);
        description->get_style_context()->add_class("dim-label");
        box->pack_start(*head, false, false);
        box->pack_start(*description, false, false);
        box->set_margin_start(10);
        box->set_margin_end(10);
        box->set_margin_top(6);
        box->set_margin_bottom(6);
        auto* row = Gtk::manage(new Gtk::ListBoxRow());
        row->add(*box);
        row->set_can_focus(false);
        list_.append(*row);
    }
    list_.show_all();
    // The old selection went with the old rows. An empty list has no row to select.
    if (auto* row = list_.get_row_at_index(highlighted_)) {
        list_.select_row(*row);
    }
}

}  // namespace kestrova::thought_editor::view
