/*
 * Turns drags, touchpad scrolling and menu choices into one call, swipe(), which marks the item
 * pending and starts a one-second timer. Each tick() lowers the count and the last one hands the
 * action to the runAction port, while undo() takes the item back to its normal state from the
 * button or after a failed action. The widgets hold no state of their own: rebuild() derives what
 * is visible from the pending action, the countdown and the selection flags, so a change to any of
 * these has to be followed by it.
 */
#include "features/archive/widgets/archived_thought_item.h"

#include <cmath>

#include "core/text/whitespace.h"
#include "features/archive/logic/archive_rules.h"

namespace kestrova::archive {

namespace {

// The preview wins over the title, and a field of nothing but whitespace counts as missing. The
// chosen text is returned untrimmed; with neither field the result is empty.
std::string itemText(const db::Thought& t) {
    for (const auto* field : {&t.preview, &t.title}) {
        if (*field && !text::trim(**field).empty()) {
            return **field;
        }
    }
    return {};
}

}  // namespace

ArchivedThoughtItem::ArchivedThoughtItem(db::Thought thought, ArchivedItemPorts ports)
    : thought_(std::move(thought)), ports_(std::move(ports)) {
    set_name("archived-item-" + std::to_string(thought_.id));
    set_margin_top(4);
    set_margin_bottom(4);
    add_events(Gdk::SMOOTH_SCROLL_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    card_.get_style_context()->add_class("archive-item");
    card_.set_border_width(0);
    title_.set_xalign(0);
    title_.set_ellipsize(Pango::ELLIPSIZE_END);
    subtitle_.set_xalign(0);
    subtitle_.get_style_context()->add_class("dim-label");
    texts_.pack_start(title_, Gtk::PACK_SHRINK);
    texts_.pack_start(subtitle_, Gtk::PACK_SHRINK);
    circle_.set_relief(Gtk::RELIEF_NONE);
    circle_.set_size_request(28, 28);
    circle_.signal_clicked().connect([this] {
        if (ports_.onSelect) {
            ports_.onSelect(thought_.id, false);
        }
    });
    undo_.set_name("archive-undo");
    // On the press: a button shown under a pointer that has not moved since (the end of the
    // swipe) takes no click until the pointer enters it, and the countdown does not wait.
    undo_.signal_pressed().connect([this] { undo(); });
    // Keyboard activation arrives as a click without a press. After a mouse press undo() may run a
    // second time, which only resets the same values again.
    undo_.signal_clicked().connect([this] { undo(); });
    count_.set_name("archive-countdown");
    card_.pack_start(circle_, Gtk::PACK_SHRINK);
    card_.pack_start(icon_, Gtk::PACK_SHRINK);
    card_.pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
    card_.pack_end(undo_, Gtk::PACK_SHRINK);
    card_.pack_end(count_, Gtk::PACK_SHRINK);
    add(card_);
    // Has to come before the rebuild() at the end of the constructor, which hides the parts that
    // do not apply. A later show_all() on the item would reveal them all until the next rebuild.
    show_all();

    // A mouse drags the card sideways; a click without travel is a tap.
    drag_ = Gtk::GestureDrag::create(*this);
    drag_->set_button(GDK_BUTTON_PRIMARY);
    // With a threshold of 80, a drag of (90, 20) recovers, (-90, 20) deletes, and (50, 0) does
    // nothing because it is neither a swipe nor a tap. A tap must stay under 4 in both directions
    // and is ignored during a countdown.
    drag_->signal_drag_end().connect([this](double dx, double dy) {
        if (std::abs(dx) >= kSwipeDistance && std::abs(dx) > std::abs(dy)) {
            swipe(dx > 0 ? PendingAction::recover : PendingAction::remove);
        } else if (std::abs(dx) < 4 && std::abs(dy) < 4 && pending_ == PendingAction::none &&
                   ports_.onSelect) {
            GdkModifierType state{};
            const bool shift = gtk_get_current_event_state(&state) && (state & GDK_SHIFT_MASK);
            ports_.onSelect(thought_.id, shift);
        }
    });
    signal_scroll_event().connect(sigc::mem_fun(*this, &ArchivedThoughtItem::onScroll), false);
    // A right click (or the menu key) offers what a swipe does, with the same countdown.
    for (auto [label, action] : {std::pair{"Recover", PendingAction::recover},
                                 std::pair{"Delete permanently", PendingAction::remove}}) {
        auto* entry = Gtk::make_managed<Gtk::MenuItem>(label);
        entry->signal_activate().connect([this, action = action] { swipe(action); });
        menu_.append(*entry);
    }
    menu_.show_all();
    menu_.attach_to_widget(*this);
    // Connected ahead of the default handler. The menu stays closed in the states in which swipe()
    // would refuse its choice anyway; returning false lets the press travel on.
    signal_button_press_event().connect(
        [this](GdkEventButton* event) {
            if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_SECONDARY ||
                selectionMode_ || pending_ != PendingAction::none) {
                return false;
            }
            menu_.popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
            return true;
        },
        false);
    signal_popup_menu().connect([this] {
        if (selectionMode_ || pending_ != PendingAction::none) {
            return false;
        }
        menu_.popup_at_widget(this, Gdk::GRAVITY_SOUTH_WEST, Gdk::GRAVITY_NORTH_WEST, nullptr);
        return true;
    });
    rebuild();
}

ArchivedThoughtItem::~ArchivedThoughtItem() {
    // A pending action that has not run yet is dropped with the item.
    timer_.disconnect();
    if (menu_.get_attach_widget() != nullptr) {
        menu_.detach();
    }
}

bool ArchivedThoughtItem::onScroll(GdkEventScroll* event) {
    // A two-finger swipe on a touchpad arrives as smooth horizontal scrolling.
    if (event->direction != GDK_SCROLL_SMOOTH) {
        return false;
    }
    // Mostly vertical steps are left to the surrounding scroller. A stop event passes even with
    // zero deltas, because it has to settle the distance gathered so far.
    if (std::abs(event->delta_x) <= std::abs(event->delta_y) && !event->is_stop) {
        return false;
    }
    // Steps add up across events: four deltas of -2 give -80 and trigger a recover, the sign being
    // opposite to that of a mouse drag. The sum is cleared at the threshold or at the stop, so a
    // gesture that ends at 30 leaves nothing behind for the next one.
    scrollDx_ += event->delta_x * 10;
    if (event->is_stop || std::abs(scrollDx_) >= kSwipeDistance) {
        const double dx = scrollDx_;
        scrollDx_ = 0;
        if (std::abs(dx) >= kSwipeDistance) {
            swipe(dx < 0 ? PendingAction::recover : PendingAction::remove);
        }
    }
    return true;
}

// A running countdown is not stopped by entering selection mode; the item keeps its pending look,
// which rebuild() ranks above the selected one.
void ArchivedThoughtItem::setSelection(bool selectionMode, bool selected) {
    if (selectionMode == selectionMode_ && selected == selected_) {
        return;
    }
    selectionMode_ = selectionMode;
    selected_ = selected;
    rebuild();
}

// A second swipe during a countdown is ignored, so neither the action nor the time left can change
// midway. The count shows 3 at once, 2 after one second and 1 after two; the action runs after
// three.
void ArchivedThoughtItem::swipe(PendingAction action) {
    if (selectionMode_ || pending_ != PendingAction::none || action == PendingAction::none) {
        return;
    }
    pending_ = action;
    countdown_ = 3;
    timer_ = Glib::signal_timeout().connect(
        [this] {
            tick();
            return pending_ != PendingAction::none && countdown_ > 0;
        },
        1000);
    rebuild();
}

void ArchivedThoughtItem::tick() {
    if (countdown_ > 1) {
        --countdown_;
        rebuild();
        return;
    }
    // The action is copied before the port is called, since the callback may reset the field
    // through undo(). The field itself stays set, so swipe() keeps refusing until undo() clears
    // it.
    const PendingAction action = pending_;
    countdown_ = 0;
    timer_.disconnect();
    if (!ports_.runAction) {
        return;
    }
    // The result may arrive after the item was destroyed, so the token is checked before the item
    // is touched.
    ports_.runAction(thought_.id, action, [token = guard_.token(), this](bool ok) {
        // After a success the note leaves the list through the stream and this item goes.
        if (!ok && token.isAlive()) {
            undo();
        }
    });
}

void ArchivedThoughtItem::undo() {
    timer_.disconnect();
    pending_ = PendingAction::none;
    countdown_ = 3;
    rebuild();
}

void ArchivedThoughtItem::rebuild() {
    auto style = card_.get_style_context();
    // All three classes are removed first, so at most one of them is set afterwards.
    for (const char* c :
         {"archive-pending-recover", "archive-pending-delete", "archive-selected"}) {
        style->remove_class(c);
    }
    const bool pending = pending_ != PendingAction::none;
    const std::string text = itemText(thought_);
    title_.set_text(text);
    if (pending) {
        style->add_class(pending_ == PendingAction::recover ? "archive-pending-recover"
                                                            : "archive-pending-delete");
        icon_.set_from_icon_name(
            pending_ == PendingAction::recover ? "edit-undo-symbolic" : "edit-delete-symbolic",
            Gtk::ICON_SIZE_BUTTON);
        // Note text such as "a < b" would be invalid markup unless escaped. The plain set_text
        // above is also what removes the strike-through after an undo.
        title_.set_markup("<s>" + Glib::Markup::escape_text(text) + "</s>");
        count_.set_markup("<b><span size='x-large'>" + std::to_string(countdown_) + "</span></b>");
    } else if (selected_ && selectionMode_) {
        style->add_class("archive-selected");
    }
    // The leading slot shows either the icon or the selection circle, never both: the action's
    // icon while pending, the circle in selection mode, the folder icon otherwise.
    icon_.set_visible(pending || !selectionMode_);
    if (!pending) {
        icon_.set_from_icon_name("folder-symbolic", Gtk::ICON_SIZE_BUTTON);
    }
    circle_.set_visible(!pending && selectionMode_);
    circle_.set_image_from_icon_name(selected_ ? "object-select-symbolic" : "radio-symbolic");
    subtitle_.set_visible(!pending && thought_.archivedAt.has_value());
    if (thought_.archivedAt) {
        subtitle_.set_text("Archived " + archivedTimeLabel(*thought_.archivedAt, DateTime::now()));
    }
    count_.set_visible(pending);
    undo_.set_visible(pending);
}

}  // namespace kestrova::archive
