// Whether a question of the app's own (the error-report consent) may come up over the main window
// now. It must not cover something that waits for the user's answer (the copies an earlier run
// kept, the damaged-database screen, a recovery question or any other dialog over the window), and
// it must not appear in the middle of what the user does: a key or a click in the last moments, a
// button held, or the pointer on its way to something would otherwise end up in the new window.
#pragma once

#include <gtkmm/gesturemultipress.h>
#include <gtkmm/window.h>

#include <chrono>
#include <functional>
#include <optional>

namespace kestrova::app {

class PromptRoom {
  public:
    // The quiet time after the last key or click.
    static constexpr std::chrono::milliseconds kPause{3000};

    // `ownDialog` gives the question itself while it is open (it is not in its own way).
    PromptRoom(Gtk::Window& main, std::function<const Gtk::Window*()> ownDialog);
    ~PromptRoom();
    PromptRoom(const PromptRoom&) = delete;
    PromptRoom& operator=(const PromptRoom&) = delete;

    // A start-up screen or a dialog over the main window waits for the user. Once the main window
    // is gone there is nothing to ask over: true, so the question waits.
    bool screenNeedsUser() const;
    // A key, a click or a pointer move over the window came within the pause, or a pointer
    // button is held.
    bool userIsActive() const;

  private:
    // The window may be destroyed before this room (a window closed while the app winds down, its
    // timers still due): the pointer is cleared then, never left dangling.
    GtkWindow* main_ = nullptr;
    std::function<const Gtk::Window*()> ownDialog_;
    std::optional<std::chrono::steady_clock::time_point> lastInput_;
    sigc::connection keyWatch_;
    Glib::RefPtr<Gtk::GestureMultiPress> clicks_;
    GtkEventController* motion_ = nullptr;  // owned
};

}  // namespace kestrova::app
