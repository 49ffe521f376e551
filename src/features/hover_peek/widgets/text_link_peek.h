// The hover peek of the note links inside a text (the note editor): the text reports the link
// under the pointer on every move, and a note link rested on with Control (or Meta) held shows
// that note's card beside it, by the same rules as `PeekableThought`: at once when the modifier
// is held on a move, else after 250 ms of resting; leaving both the link and the card closes it
// after 180 ms; a press in the text or Escape closes it at once.
#pragma once

#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <sigc++/connection.h>

#include "core/async/timer.h"
#include "core/state/provider_container.h"
#include "features/hover_peek/widgets/peek_card_window.h"

namespace kestrova::peek {

class TextLinkPeek {
  public:
    // `view` must outlive this.
    TextLinkPeek(ProviderContainer& container, Gtk::Widget& view);
    ~TextLinkPeek();

    TextLinkPeek(const TextLinkPeek&) = delete;
    TextLinkPeek& operator=(const TextLinkPeek&) = delete;

    // The address under the pointer (none: no link there), the link's box in the view's
    // coordinates and whether a peek modifier is held.
    void pointerAt(const std::string* address, const Gdk::Rectangle& box, bool modifierHeld);

    // The note an address refers to ("kestrova://thought/<id or sync id>"); none for others.
    static std::optional<std::string> noteRefOf(std::string_view address);

  private:
    void show();
    void hide();
    void startHideTimer();
    bool modifierHeld() const;

    ProviderContainer& container_;
    Gtk::Widget& view_;
    // The note link the pointer is on now, and its box.
    std::optional<std::string> hoveredRef_;
    Gdk::Rectangle box_;
    std::unique_ptr<PeekCardWindow> card_;
    std::string shownRef_;
    bool cardHovered_ = false;
    Timer showTimer_;
    Timer hideTimer_;
    sigc::connection key_;
    sigc::connection press_;
    sigc::connection unmap_;
};

}  // namespace kestrova::peek
