// Journeys: the whole application as runner starts it (the launcher's application object loading
// the bundle's libmindcore in this process), on a fresh profile of its own, driven by real key and
// pointer events through XTEST and checked on what the window shows and what the database holds.
//
// The application library exports only its entry points, so the window is read through the GTK C
// API (widget names, label texts, accessible names, visibility) and the database through SQLite,
// opened read-only. One application per process: CTest runs every journey in a process of its own
// (run the program by hand with --gtest_filter naming one test).
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrova::tools {
class NotificationsStandin;
}

namespace kestrova::journeys {

using namespace std::chrono_literals;

struct JourneyOptions {
    // The arguments after the program name ("kestrova://thought/12", "--capture").
    std::vector<std::string> arguments;
    // The desktop notification service's stand-in on the session bus.
    bool notifications = true;
    // Rows written before the start into a database that has the app's schema already; run with
    // SQLite on the profile's database file (no application open yet).
    std::vector<std::string> seedSql;
    // Runs with the profile's database file after the seeds, before the application starts (to
    // leave a file beside it, or damage it).
    std::function<void(const std::filesystem::path& databaseFile)> beforeStart;
    // The widget whose showing ends start(): the home list, or what shows in its place.
    std::string readyWidget = "home-note-list";
    // An earlier start's profile folder to start on again (kept at the end); empty: a fresh one.
    std::filesystem::path profile;
};

// The profile's database rows as text (NULL as an empty optional).
using Row = std::vector<std::optional<std::string>>;

class JourneyApp {
  public:
    // Makes the fresh profile (private data, config, cache, state and home folders) and points
    // the process at it. Nothing starts yet.
    explicit JourneyApp(JourneyOptions options = {});
    // Closes the window as the title bar's close does and waits (bounded) for the application to
    // finish its writes.
    ~JourneyApp();
    JourneyApp(const JourneyApp&) = delete;
    JourneyApp& operator=(const JourneyApp&) = delete;

    // Starts the application and waits until the home list (options.readyWidget) is on screen.
    // False (with the reason in failure()) when there is no display, no XTEST, or the home list
    // never came.
    [[nodiscard]] bool start(std::chrono::milliseconds timeout = 60s);
    const std::string& failure() const { return failure_; }

    // The application's main window.
    GtkWindow* window() const;
    const std::filesystem::path& profile() const { return profile_; }
    std::filesystem::path databaseFile() const;
    tools::NotificationsStandin* notifications() const { return notifications_.get(); }

    // Runs the main loop until `done` holds or `timeout` passes; returns done().
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s);
    // Runs the main loop for `time` (letting an effect that must not happen have its chance).
    void pump(std::chrono::milliseconds time);

    // Shown widgets (visible and mapped, in any toplevel of the process, popovers and menus
    // included), depth first. By name (gtk_widget_set_name), by text (a label's text, a button's
    // label, the accessible name or the tooltip, exactly), or by a test of one's own.
    GtkWidget* find(const std::function<bool(GtkWidget*)>& matches) const;
    std::vector<GtkWidget*> findAll(const std::function<bool(GtkWidget*)>& matches) const;
    GtkWidget* findNamed(const std::string& name) const;
    GtkWidget* findText(const std::string& text) const;
    // The same, waiting (bounded) for it to show; null when it never does.
    GtkWidget* waitForNamed(const std::string& name, std::chrono::milliseconds timeout = 10s);
    GtkWidget* waitForText(const std::string& text, std::chrono::milliseconds timeout = 10s);
    // Whether some shown widget's text (as findText reads it) holds `part`.
    bool showsTextContaining(const std::string& part) const;
    // The widget's name and its texts, for failure messages: what the window shows now.
    std::string describeShown() const;

    // Real input through the X server. Points are in the widget's own coordinates; the pointer
    // moves there, and the widget must be shown.
    void pointerTo(GtkWidget* widget, int x, int y);
    void click(GtkWidget* widget);
    void clickAt(GtkWidget* widget, int x, int y, unsigned button = 1);
    // Clicks the widget until it has the keyboard (at most three clicks, each given 3 s): on a
    // loaded machine a page still scrolling or laying itself out can move the widget from under
    // a click that was aimed at it. False when it never took the keyboard.
    bool clickToFocus(GtkWidget* widget);
    // Presses the keys in order and releases them in reverse (Control + k).
    void keys(std::initializer_list<unsigned> keysyms);
    // Types the text key by key (characters of the keyboard map, Shift where needed).
    void type(const std::string& text);
    // The same while the app is busy: the keys are sent without running the main loop, so they
    // wait in the X server's queue and reach the app all at once when its loop runs again, as
    // after a slow disk or on a loaded machine. The next wait runs the loop.
    void typeWhileBusy(const std::string& text);
    void keysWhileBusy(std::initializer_list<unsigned> keysyms);
    // The pointer goes to the point first (the loop runs for that); the press and release then
    // wait in the queue with the keys sent after them.
    void clickWhileBusy(GtkWidget* widget, int x, int y);
    // A click where the pointer is, sent without running the loop: it reaches the app at its
    // next turn, whatever that turn finds under the pointer.
    void clickHereWhileBusy();
    // Stops the display's window manager (openbox under KESTROVA_TEST_WM=openbox) until
    // continueWindowManager or the end of the journey, as a slow or busy one is: a click on a
    // window it grabs for click-to-focus then waits while the keys typed after it go on. False
    // when the display has no window manager of its own.
    bool holdWindowManager();
    void continueWindowManager();
    // Presses at `from` of `source`, moves in small steps to `to` of `target` and releases there,
    // pausing on the way so that drag-and-drop sees the motion.
    void drag(GtkWidget* source, int fromX, int fromY, GtkWidget* target, int toX, int toY);
    // The same drag in steps, for places that show only once a drag is under way (the pin line)
    // and for holding the item somewhere. lift presses at the point and moves on sideways until
    // the drag holds the pointer (false when it never did, the button then let go); carryTo
    // moves the held pointer there in small steps; drop lets go where the pointer is.
    [[nodiscard]] bool lift(GtkWidget* source, int x, int y);
    void carryTo(GtkWidget* target, int x, int y);
    void drop();
    // Presses the first button where the pointer is (a drag started in another program).
    void press();
    // Carrying by screen points, for a drag that another program started.
    void carryToScreen(int x, int y);
    // Until the place under the pointer has said it takes the drag (bounded: a refusal is an
    // answer too, and the test then sees nothing change).
    void awaitDropAnswer();
    // The widget's point on the screen.
    static std::pair<int, int> screenPoint(GtkWidget* widget, int x, int y);

    // Reads the profile's database (read-only, its own connection per call).
    std::vector<Row> query(const std::string& sql) const;
    // The first column of the first row; empty when there is none or it is NULL.
    std::optional<std::string> queryValue(const std::string& sql) const;

    // Hands arguments to the running application as a later start of runner would.
    void laterStart(const std::vector<std::string>& arguments);

  private:
    void stop();
    void sendText(const std::string& text, bool pumping);
    // The pointer to the point `at` gives in the widget once it is laid out and holds still.
    void aim(GtkWidget* widget, const std::function<std::pair<int, int>()>& at);
    void clickHere(unsigned button);

    JourneyOptions options_;
    int heldWindowManager_ = 0;
    std::filesystem::path profile_;
    std::string applicationId_;
    std::string failure_;
    GApplication* application_ = nullptr;
    std::unique_ptr<tools::NotificationsStandin> notifications_;
    // Where the pointer was last sent, on the screen.
    std::pair<int, int> pointer_{0, 0};
};

}  // namespace kestrova::journeys
