// PeekableThought wraps a view that refers to a note: a plain tap runs `onTap`; holding Control
// (or Meta) while the pointer rests on it, or a long press with a finger or a stylus, shows the
// note's peek card floating beside it. Leaving both the view and the card closes a hover card
// after 180 ms; Escape closes any card and goes no further.
#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <sigc++/connection.h>

#include "core/async/timer.h"
#include "core/state/provider_container.h"
#include "features/hover_peek/widgets/peek_card_window.h"

namespace kestrova::peek {

enum class PeekTrigger { pointer, hold };

class PeekableThought : public Gtk::EventBox {
  public:
    static constexpr std::chrono::milliseconds kShowDelay{250};
    static constexpr std::chrono::milliseconds kHideDelay{180};
    static constexpr std::chrono::milliseconds kHoldDelay{300};
    static constexpr double kHoldSlop = 18;

    // `child` is added to this wrapper (a managed child then belongs to it).
    PeekableThought(ProviderContainer& container, std::string thoughtRef,
                    std::function<void()> onTap, Gtk::Widget& child, std::string label);
    ~PeekableThought() override;

    const std::string& thoughtRef() const { return thoughtRef_; }
    bool cardShown() const { return card_ != nullptr; }
    std::optional<PeekTrigger> trigger() const { return trigger_; }
    ThoughtPeekCard* card() { return card_ ? card_->card() : nullptr; }
    Gtk::Window* cardWindow() { return card_ ? &card_->window() : nullptr; }
    // The card never covers this widget (the search field of the sheet the row is in).
    void setKeepClear(Gtk::Widget* widget) { keepClear_ = widget; }

  private:
    bool onEnter(GdkEventCrossing* event);
    bool onLeave(GdkEventCrossing* event);
    bool onMotion(GdkEventMotion* event);
    bool onPress(GdkEventButton* event);
    bool onRelease(GdkEventButton* event);
    bool onKey(GdkEventKey* event);
    bool modifierHeld() const;
    void show(PeekTrigger trigger);
    void hide();
    void startHideTimer();

    ProviderContainer& container_;
    Gtk::Widget* keepClear_ = nullptr;
    std::string thoughtRef_;
    std::function<void()> onTap_;
    std::string label_;
    std::unique_ptr<PeekCardWindow> card_;
    Timer showTimer_;
    Timer hideTimer_;
    Timer holdTimer_;
    bool pointerInside_ = false;
    bool cardHovered_ = false;
    bool pressed_ = false;
    double pressX_ = 0, pressY_ = 0;
    std::optional<PeekTrigger> trigger_;
    sigc::connection key_;
};

}  // namespace kestrova::peek
