// showCustomSnackbar: the one way to tell the user a short result (saved, copied, failed, undo).
// A floating card near the top of the window, above the page, for a few seconds: an icon, the
// message with an optional link-like phrase, and an optional action button. There is no queue:
// every call adds its own card, the newest uppermost, each leaving after its own duration.
#pragma once

#include <gdkmm/frameclock.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <string>

#include "app/frame/snackbar_rules.h"
#include "app/frame/ui/global_overlay.h"

namespace kestrova::app {

// Shows the card on the overlay of `context`'s window (else the main window's); returns at
// once. Without any overlay nothing is shown.
void showCustomSnackbar(Gtk::Widget& context, const std::string& message,
                        SnackbarOptions options = {});

// The card itself; the overlay owns it and it removes itself.
class CustomSnackbar : public Gtk::EventBox {
  public:
    CustomSnackbar(GlobalOverlay& overlay, std::string message, SnackbarOptions options);
    ~CustomSnackbar() override;

    // Takes the card away at once; runs at most once.
    void dismiss();
    bool dismissed() const { return removed_; }
    const std::string& message() const { return message_; }
    // The card's place in an overlay of the given size.
    Gdk::Rectangle placement(int width, int height);
    Gtk::Button* actionButton() { return options_.actionLabel ? &action_ : nullptr; }
    Gtk::Label& messageLabel() { return text_; }
    // When the card was first on screen (the end of the first frame that painted it, on the
    // motion clock; 0 before), and when it is due to leave: its duration counts from then.
    gint64 shownAtUs() const { return shownAt_; }
    gint64 endsAtUs() const {
        return shownAt_ == 0 ? 0 : shownAt_ + options_.duration.count() * 1000;
    }

    // Space around the card for its shadow.
    static constexpr int kPad = 24;
    static constexpr int kPadBottom = 36;

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
    void onAfterPaint();
    void stopWatchingPaint();
    void startRemovalTimer();
    void applyColors();
    void runCallback(const std::function<void(std::function<void()>)>& callback);

    GlobalOverlay& overlay_;
    std::string message_;
    SnackbarOptions options_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
    bool removed_ = false;
    bool busy_ = false;  // an action or phrase callback is running
    gint64 shownAt_ = 0;
    double slide_ = -kSnackbarSlideDistance;
    double dragUp_ = 0;
    guint tickId_ = 0;
    sigc::connection removalTimer_;
    Glib::RefPtr<Gdk::FrameClock> paintClock_;
    gulong afterPaint_ = 0;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Image icon_;
    Gtk::Label text_;
    Gtk::Button action_;
    Glib::RefPtr<Gtk::GestureDrag> swipe_;
    Glib::RefPtr<Gtk::CssProvider> css_;
};

}  // namespace kestrova::app
