// The peek card's own popup window (like a tooltip), placed beside a reference and kept there as
// its height follows the data. Its owner decides when it shows and goes; the window reports the
// pointer entering and leaving it, so a card the pointer moved onto stays open.
#pragma once

#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/state/provider_container.h"
#include "features/hover_peek/logic/peek_rules.h"

namespace kestrova::peek {

class ThoughtPeekCard;

class PeekCardWindow {
  public:
    // `reference` and `keepClear` are in `toplevel`'s coordinates.
    PeekCardWindow(ProviderContainer& container, Gtk::Window& toplevel, const PeekRect& reference,
                   const std::optional<PeekRect>& keepClear, const std::string& thoughtRef,
                   const std::string& label, std::function<void(bool hovered)> hoverChanged);
    ~PeekCardWindow();

    PeekCardWindow(const PeekCardWindow&) = delete;
    PeekCardWindow& operator=(const PeekCardWindow&) = delete;

    ThoughtPeekCard* card() { return card_; }
    Gtk::Window& window() { return window_; }

  private:
    void place();

    Gtk::Window window_{Gtk::WINDOW_POPUP};
    ThoughtPeekCard* card_ = nullptr;
    std::function<void(bool)> hoverChanged_;
    // The card's left edge and its top (below) or bottom (above) edge, in screen coordinates.
    int left_ = 0, edge_ = 0;
    bool above_ = false;
    int placedHeight_ = -1;
};

}  // namespace kestrova::peek
