// A sheet along the bottom edge of the window a view sits in (the chat's context details): a
// modal window of its own, at most `maxWidth` wide and centred on the window, at most 86 % of the
// window's height tall and scrolling beyond, with rounded top corners where the desktop composites
// windows. Escape dismisses it, like the sheet's own close button; the page takes no input while
// it is open, as the app's other sheets (reminders, sensitive prompts) behave. A toplevel cannot
// dim the window below it, so while it is open a barrier in the theme's scrim colour at 44 % lies
// in that window's outermost overlay; a press anywhere on the window (the barrier) dismisses it.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>

namespace kestrova::ai {

class AiBottomSheet {
  public:
    static constexpr int kDefaultMaxWidth = 520;
    static constexpr double kMaxHeightShare = 0.86;

    // Shows `content` (taken as a managed widget) over the window of `context`; `onClosed` runs
    // once, on the main loop after the closing event, when the sheet is dismissed.
    AiBottomSheet(Gtk::Widget& context, Gtk::Widget& content, std::function<void()> onClosed,
                  int maxWidth = kDefaultMaxWidth);
    ~AiBottomSheet();
    AiBottomSheet(const AiBottomSheet&) = delete;
    AiBottomSheet& operator=(const AiBottomSheet&) = delete;

    void close();
    bool closed() const { return closed_; }
    Gtk::Window& window() { return window_; }
    // The dimming over the page, while shown (none without an overlay to lie in).
    Gtk::DrawingArea* barrier() { return barrier_; }
    static constexpr double kBarrierOpacity = 0.44;
    // Fits the sheet to its content and the window again (after either changed size).
    void place();

  private:
    void restyle();
    void addBarrier(Gtk::Widget& context);
    void removeBarrier();

    Gtk::Window window_{Gtk::WINDOW_TOPLEVEL};
    Glib::RefPtr<Gtk::CssProvider> css_;
    sigc::connection themeChanged_;
    sigc::connection redraw_;
    bool rounded_ = false;
    Gtk::Window* parent_ = nullptr;
    Gtk::ScrolledWindow scroll_;
    std::function<void()> onClosed_;
    int maxWidth_;
    bool closed_ = false;
    Gtk::Overlay* barrierHost_ = nullptr;
    Gtk::DrawingArea* barrier_ = nullptr;  // managed by its host
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::ai
