// TypeAhead: keys typed while a note is being created or opened belong to that note. Creating or
// opening a note takes a trip to the database and a page build; on a slow disk or a loaded
// machine the user types on meanwhile, and those keys went to whatever held the keyboard (the
// list, a header button) or nowhere. The window's type-ahead holds them from the moment the note
// is asked for until its text takes the keyboard, then hands them over in the order typed.
//
// One per main window, installed before any other key handler of the window so that it sees every
// key first (the quit key too: typed after the words, it is replayed after them). Held keys go to
// whatever has the keyboard when the hold ends without the note (an open that failed, the bound,
// a click); when the note could not be made at all, its owner takes their text instead, and
// that of the keys typed on for it (`takeText`), so none of them acts as a shortcut on what is
// behind. Main thread only.
#pragma once

#include <gtkmm/gesturemultipress.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrova::design {

class TypeAhead {
  public:
    // How long a hold lasts at most when no note's text takes the keyboard.
    static constexpr std::chrono::milliseconds kBound{5000};

    // Installs the window's type-ahead (once); it lives as long as the window.
    static TypeAhead& install(Gtk::Window& window);
    // The type-ahead of the window that holds `widget`; null when none is installed there.
    static TypeAhead* of(Gtk::Widget& widget);

    // Starts holding the keys typed from now on (a hold under way goes on).
    static void holdFor(Gtk::Widget& widgetInWindow);
    // The same, with `event` (a key a widget got and does not want) as the first key held. A
    // click already waiting behind it (a busy window can hand over the keys typed after a click
    // before the click) does not end this hold; one after the window caught up does. Once it
    // has (every event already queued handled, and no click still held by another client's
    // grab), `whenCaughtUp` runs (the latest given).
    static void holdWith(Gtk::Widget& widgetInWindow, GdkEventKey* event,
                         std::function<void()> whenCaughtUp = {});
    // `target` takes the keyboard and gets every key held, in order; the hold ends. Nothing
    // happens when nothing is held.
    static void deliverTo(Gtk::Widget& target);
    // Ends the hold: the held keys go to whatever has the keyboard now.
    static void release(Gtk::Widget& widgetInWindow);
    // The note the held keys were typed for could not be made: they are its text, not keys for
    // what is behind. From now on the keys typed are taken as text too (characters; Enter a line
    // break; Backspace takes the last character back) until a chord (a key with Ctrl, Alt or
    // Super: a command, the quit key among them), Escape, a click or kBound without a key; that
    // key and the ones after it are then handled as usual. `keep` gets the whole text each time
    // it grows, the text first, then the key that ended the taking. Nothing happens when nothing
    // is held.
    static void takeText(Gtk::Widget& widgetInWindow,
                         std::function<void(const std::string& text)> keep);
    // Whether this key press ends the taking of text (see takeText).
    static bool endsTaking(const GdkEventKey& key);
    // The text a run of key presses types, as `takeText` reads it (keys that end the taking type
    // nothing).
    static std::string typedText(const std::vector<const GdkEventKey*>& presses);

    bool holding() const { return holding_; }
    // Handing held keys over now: a widget that got one back must not hold it again.
    bool replaying() const { return replaying_; }
    std::size_t heldCount() const { return held_.size(); }

    ~TypeAhead();
    TypeAhead(const TypeAhead&) = delete;
    TypeAhead& operator=(const TypeAhead&) = delete;

  private:
    explicit TypeAhead(Gtk::Window& window);
    void hold();
    void replay();
    // Takes `events` as text; a key that ends the taking is handled as usual with those after it.
    void take(std::vector<GdkEvent*> events);
    void finishTaking();
    static void appendTyped(std::string& text, const GdkEventKey& key);
    void awaitCaughtUp();
    bool onKey(GdkEventKey* event);

    bool holding_ = false;
    bool replaying_ = false;
    std::vector<GdkEvent*> held_;
    sigc::connection keyPress_;
    sigc::connection keyRelease_;
    // In the capture phase: it sees every press before the widget under the pointer takes it.
    Glib::RefPtr<Gtk::GestureMultiPress> press_;
    sigc::connection bound_;
    sigc::connection caughtUp_;
    std::function<void()> whenCaughtUp_;
    // While the keys are taken as the text of a note that could not be made.
    std::function<void(const std::string&)> keep_;
    std::string taken_;
};

}  // namespace kestrova::design
