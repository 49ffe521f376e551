/*
 * Follows the link under the pointer as reported through pointerAt() and keeps at most one card
 * window. `hoveredRef_` is the link the pointer is on and `shownRef_` the one the card was made
 * for; they differ while a card waits to close, and the hide timer compares them. Presses and
 * unmapping of the view clear the hovered link and close the card.
 */
#include "features/hover_peek/widgets/text_link_peek.h"

#include "features/hover_peek/widgets/peekable_thought.h"
#include "notes/logic/note_links.h"

namespace kestrova::peek {
namespace {

constexpr guint kLinkPeekModifiers = GDK_CONTROL_MASK | GDK_META_MASK | GDK_SUPER_MASK;

}  // namespace

TextLinkPeek::TextLinkPeek(ProviderContainer& container, Gtk::Widget& view)
    : container_(container), view_(view) {
    // A press opens or edits: the card makes way for whatever it does.
    press_ = view_.signal_button_press_event().connect(
        [this](GdkEventButton*) {
            // Forgetting the link makes the next move over it count as a new arrival, with a new
            // delay. Returning false lets the view handle the press itself.
            hoveredRef_.reset();
            hide();
            return false;
        },
        false);
    unmap_ = view_.signal_unmap().connect([this] {
        hoveredRef_.reset();
        hide();
    });
}

TextLinkPeek::~TextLinkPeek() {
    // The view outlives this object and its handlers capture `this`, so they must be disconnected
    // here.
    press_.disconnect();
    unmap_.disconnect();
    showTimer_.cancel();
    hide();
}

std::optional<std::string> TextLinkPeek::noteRefOf(std::string_view address) {
    auto ref = notes::thoughtIdFromInternalLink(address);
    if (!ref || ref->empty()) {
        return std::nullopt;
    }
    return ref;
}

void TextLinkPeek::pointerAt(const std::string* address, const Gdk::Rectangle& box,
                             bool modifierHeld) {
    const std::optional<std::string> ref = address ? noteRefOf(*address) : std::nullopt;
    if (!ref) {
        // Only the first move off a link starts the hide timer; further moves over plain text
        // would otherwise keep restarting it.
        if (hoveredRef_) {
            hoveredRef_.reset();
            showTimer_.cancel();
            if (card_) {
                startHideTimer();
            }
        }
        return;
    }
    // Moves within the same link skip this block, so the delay counts from the arrival and not
    // from the last move.
    if (ref != hoveredRef_) {
        // Onto another link (or onto one from plain text): a card of the last one goes.
        if (card_ && shownRef_ != *ref) {
            // hide() cancels the show timer too, so it has to run before the new one is set.
            hide();
        }
        hoveredRef_ = ref;
        showTimer_ = Timer::oneShot(PeekableThought::kShowDelay, [this] {
            // `this->` selects the method, which reads the modifiers when the timer fires; the
            // parameter of that name describes the earlier move.
            if (hoveredRef_ && !card_ && this->modifierHeld()) {
                show();
            }
        });
    }
    // Updated on every move over a note link, so a delayed show() uses the latest box.
    box_ = box;
    hideTimer_.cancel();
    if (!card_ && modifierHeld) {
        showTimer_.cancel();
        show();
    }
}

bool TextLinkPeek::modifierHeld() const {
    GdkWindow* window = gtk_widget_get_window(const_cast<GtkWidget*>(view_.gobj()));
    if (window == nullptr) {
        return false;
    }
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) {
        return false;
    }
    GdkModifierType mask{};
    gdk_window_get_device_position(window, pointer, nullptr, nullptr, &mask);
    return (mask & kLinkPeekModifiers) != 0;
}

void TextLinkPeek::show() {
    auto* toplevel = dynamic_cast<Gtk::Window*>(view_.get_toplevel());
    if (card_ || !hoveredRef_ || toplevel == nullptr || !view_.get_mapped()) {
        return;
    }
    int x = 0, y = 0;
    // The box is in the view's coordinates, while the card is placed in the toplevel's.
    if (!view_.translate_coordinates(*toplevel, box_.get_x(), box_.get_y(), x, y)) {
        return;
    }
    // A copy, since `hoveredRef_` changes as soon as the pointer moves on.
    shownRef_ = *hoveredRef_;
    card_ = std::make_unique<PeekCardWindow>(
        container_, *toplevel,
        PeekRect{static_cast<double>(x), static_cast<double>(y),
                 static_cast<double>(box_.get_width()), static_cast<double>(box_.get_height())},
        std::nullopt, shownRef_, std::string(), [this](bool hovered) {
            cardHovered_ = hovered;
            if (hovered) {
                hideTimer_.cancel();
            } else {
                startHideTimer();
            }
        });
    key_ = toplevel->signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            if (event->keyval == GDK_KEY_Escape && card_) {
                hide();
                return true;
            }
            return false;
        },
        false);
}

void TextLinkPeek::hide() {
    hideTimer_.cancel();
    showTimer_.cancel();
    cardHovered_ = false;
    key_.disconnect();
    card_.reset();
    shownRef_.clear();
}

void TextLinkPeek::startHideTimer() {
    hideTimer_ = Timer::oneShot(PeekableThought::kHideDelay, [this] {
        // With a card for "42", no hovered link or another one closes it, while being back on "42"
        // keeps it.
        if (!cardHovered_ && hoveredRef_ != std::optional<std::string>(shownRef_)) {
            hide();
        }
    });
}

}  // namespace kestrova::peek
