#include "journeys/journey_app.h"
#include "support/wait_bound.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "home_fixture.h"
#include "my_application.h"
#include "notifications_standin.h"
#include "support/test_paths.h"

namespace kestrova::journeys {

namespace fs = std::filesystem;

namespace {

// The drag the app began last, seen through every widget's "drag-begin": its status says
// whether the place under the pointer has answered that it takes the drop.
GdkDragContext* lastDrag = nullptr;

gboolean rememberDrag(GSignalInvocationHint*, guint count, const GValue* params, gpointer) {
    if (count >= 2 && G_VALUE_HOLDS(&params[1], GDK_TYPE_DRAG_CONTEXT)) {
        auto* context = GDK_DRAG_CONTEXT(g_value_get_object(&params[1]));
        g_set_object(&lastDrag, context);
    }
    return TRUE;
}

void watchDrags() {
    static const bool installed = [] {
        const guint id = g_signal_lookup("drag-begin", GTK_TYPE_WIDGET);
        g_signal_add_emission_hook(id, 0, rememberDrag, nullptr, nullptr);
        return true;
    }();
    (void)installed;
    g_clear_object(&lastDrag);
}

// One application per process: the application library keeps process-wide state (its router,
// its providers) that a second start in the same process would find taken.
std::atomic<bool> started{false};

void setPath(const char* variable, const fs::path& path) {
    fs::create_directories(path);
    g_setenv(variable, path.c_str(), TRUE);
}

bool shown(GtkWidget* widget) {
    return gtk_widget_is_visible(widget) && gtk_widget_get_mapped(widget);
}

void collect(GtkWidget* widget, const std::function<bool(GtkWidget*)>& matches,
             std::vector<GtkWidget*>& found) {
    if (!shown(widget)) {
        return;
    }
    if (matches(widget)) {
        found.push_back(widget);
    }
    if (GTK_IS_CONTAINER(widget)) {
        struct Walk {
            const std::function<bool(GtkWidget*)>* matches;
            std::vector<GtkWidget*>* found;
        } walk{&matches, &found};
        // With the internal children: a window's popovers and title bar, a button's label.
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer data) {
                auto* w = static_cast<Walk*>(data);
                collect(child, *w->matches, *w->found);
            },
            &walk);
    }
}

// The texts a user (or a screen reader) reads off a widget.
std::vector<std::string> textsOf(GtkWidget* widget) {
    std::vector<std::string> texts;
    if (GTK_IS_LABEL(widget)) {
        texts.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
    }
    if (GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget)) != nullptr) {
        texts.emplace_back(gtk_button_get_label(GTK_BUTTON(widget)));
    }
    if (GTK_IS_ENTRY(widget)) {
        texts.emplace_back(gtk_entry_get_text(GTK_ENTRY(widget)));
    }
    if (AtkObject* accessible = gtk_widget_get_accessible(widget)) {
        if (const char* name = atk_object_get_name(accessible); name != nullptr && *name != '\0') {
            texts.emplace_back(name);
        }
    }
    if (g_autofree char* tip = gtk_widget_get_tooltip_text(widget)) {
        texts.emplace_back(tip);
    }
    return texts;
}

Display* xDisplay() {
    return gdk_x11_display_get_xdisplay(gdk_display_get_default());
}

struct SqliteClose {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};

}  // namespace

JourneyApp::JourneyApp(JourneyOptions options) : options_(std::move(options)) {
    char pattern[] = "/tmp/kestrova-journey-XXXXXX";
    if (!options_.profile.empty()) {
        profile_ = options_.profile;
    } else if (g_mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("cannot make the profile folder");
    } else {
        profile_ = pattern;
    }
    // GLib reads these once per process; the application library reads XDG_DATA_HOME and HOME
    // itself. Both see the fresh profile only.
    setPath("HOME", profile_ / "home");
    setPath("XDG_DATA_HOME", profile_ / "data");
    setPath("XDG_CONFIG_HOME", profile_ / "config");
    setPath("XDG_CACHE_HOME", profile_ / "cache");
    setPath("XDG_STATE_HOME", profile_ / "state");
    // An id of its own: another application on the suite's session bus would take the start.
    applicationId_ = "app.kestrova.journey" + std::to_string(getpid());
    g_setenv("KESTROVA_APPLICATION_ID", applicationId_.c_str(), TRUE);
    g_unsetenv("KESTROVA_APP_LIBRARY");
}

JourneyApp::~JourneyApp() {
    continueWindowManager();
    stop();
    if (options_.profile.empty()) {
        std::error_code ignored;
        fs::remove_all(profile_, ignored);
    }
}

fs::path JourneyApp::databaseFile() const {
    return fixtures::homeFixtureDatabaseFile(profile_ / "data");
}

bool JourneyApp::start(std::chrono::milliseconds timeout) {
    if (started.exchange(true)) {
        failure_ = "one application per process: run each journey on its own (CTest does)";
        return false;
    }
    if (g_getenv("DISPLAY") == nullptr || !gtk_init_check(nullptr, nullptr)) {
        failure_ = "no X display";
        return false;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!GDK_IS_X11_DISPLAY(gdk_display_get_default()) ||
        !XTestQueryExtension(xDisplay(), &event, &error, &major, &minor)) {
        failure_ = "no XTEST on the display";
        return false;
    }
    if (options_.notifications) {
        notifications_ = std::make_unique<tools::NotificationsStandin>();
    }
    if (!options_.seedSql.empty()) {
        // The app's own schema, then the journey's rows.
        const fs::path file = fixtures::writeHomeFixtureProfile(profile_ / "data", {0, 0, 0});
        sqlite3* raw = nullptr;
        sqlite3_open(file.c_str(), &raw);
        std::unique_ptr<sqlite3, SqliteClose> db(raw);
        for (const std::string& sql : options_.seedSql) {
            char* message = nullptr;
            if (sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
                failure_ = "seed failed: " + std::string(message ? message : "?") + " in " + sql;
                sqlite3_free(message);
                return false;
            }
        }
    }
    if (options_.beforeStart) {
        options_.beforeStart(databaseFile());
    }

    application_ = G_APPLICATION(my_application_new());
    // What g_application_run does first: the launcher's own command-line handling registers the
    // application on the bus and opens the window. The journey then runs the main loop itself.
    std::vector<std::string> words{"runner"};
    words.insert(words.end(), options_.arguments.begin(), options_.arguments.end());
    std::vector<gchar*> argv;
    for (const std::string& w : words) {
        argv.push_back(g_strdup(w.c_str()));
    }
    argv.push_back(nullptr);
    gchar** arguments = g_strdupv(argv.data());
    for (gchar* a : argv) {
        g_free(a);
    }
    int status = 0;
    G_APPLICATION_GET_CLASS(application_)->local_command_line(application_, &arguments, &status);
    g_strfreev(arguments);
    if (status != 0 || window() == nullptr) {
        failure_ = "the application did not open its window";
        return false;
    }
    if (!waitFor([this] { return findNamed(options_.readyWidget) != nullptr; }, timeout)) {
        failure_ = options_.readyWidget + " never showed; the window shows: " + describeShown();
        return false;
    }
    // A new profile's welcome notes are written after the list shows: a journey that counts or
    // finds the notes it makes starts once they are in (on a loaded machine they came after its
    // first reads). A profile that gets none (signed in) carries on after the bound.
    waitFor(
        [this] {
            std::error_code error;
            for (auto it = std::filesystem::recursive_directory_iterator(profile_, error);
                 !error && it != std::filesystem::recursive_directory_iterator();
                 it.increment(error)) {
                if (it->path().filename() == "welcome_notes_seeded") {
                    return true;
                }
            }
            return false;
        },
        10s);
    gtk_window_present(window());
    return true;
}

void JourneyApp::stop() {
    if (application_ == nullptr) {
        return;
    }
    if (GtkWindow* w = window()) {
        // The app's close hides the window and quits; the launcher destroys it once the loop
        // has ended, as done here.
        gtk_window_close(w);
        waitFor(
            [this] {
                GtkWindow* shown = window();
                return shown == nullptr || !gtk_widget_get_visible(GTK_WIDGET(shown));
            },
            10s);
        if (GtkWindow* still = window()) {
            gtk_widget_destroy(GTK_WIDGET(still));
        }
    }
    g_signal_emit_by_name(application_, "shutdown");
    // The view's exit waited for the database's queued writes; what they answer is on its way to
    // the main loop. Let it run out: until the loop has been quiet for 150 ms, at most 3 s.
    const auto limit = std::chrono::steady_clock::now() + 3s;
    auto quietSince = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < limit &&
           std::chrono::steady_clock::now() - quietSince < 150ms) {
        if (g_main_context_iteration(nullptr, FALSE)) {
            quietSince = std::chrono::steady_clock::now();
        } else {
            g_usleep(2000);
        }
    }
    g_clear_object(&application_);
    notifications_.reset();
}

GtkWindow* JourneyApp::window() const {
    if (application_ == nullptr) {
        return nullptr;
    }
    GList* windows = gtk_application_get_windows(GTK_APPLICATION(application_));
    return windows != nullptr ? GTK_WINDOW(windows->data) : nullptr;
}

bool JourneyApp::waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline =
        std::chrono::steady_clock::now() + ::kestrova::test_waits::waitBound(timeout);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return done();
        }
        // Bounded: running animations keep the loop busy forever.
        for (int i = 0; i < 50 && g_main_context_iteration(nullptr, FALSE); ++i) {
        }
        g_usleep(2000);
    }
    return true;
}

void JourneyApp::pump(std::chrono::milliseconds time) {
    waitFor([] { return false; }, time);
}

std::vector<GtkWidget*> JourneyApp::findAll(const std::function<bool(GtkWidget*)>& matches) const {
    std::vector<GtkWidget*> found;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l != nullptr; l = l->next) {
        collect(GTK_WIDGET(l->data), matches, found);
    }
    g_list_free(toplevels);
    return found;
}

GtkWidget* JourneyApp::find(const std::function<bool(GtkWidget*)>& matches) const {
    const std::vector<GtkWidget*> found = findAll(matches);
    return found.empty() ? nullptr : found.front();
}

GtkWidget* JourneyApp::findNamed(const std::string& name) const {
    return find([&](GtkWidget* w) { return name == gtk_widget_get_name(w); });
}

GtkWidget* JourneyApp::findText(const std::string& text) const {
    return find([&](GtkWidget* w) {
        for (const std::string& t : textsOf(w)) {
            if (t == text) {
                return true;
            }
        }
        return false;
    });
}

bool JourneyApp::showsTextContaining(const std::string& part) const {
    return find([&](GtkWidget* w) {
               for (const std::string& t : textsOf(w)) {
                   if (t.find(part) != std::string::npos) {
                       return true;
                   }
               }
               return false;
           }) != nullptr;
}

GtkWidget* JourneyApp::waitForNamed(const std::string& name, std::chrono::milliseconds timeout) {
    GtkWidget* found = nullptr;
    waitFor([&] { return (found = findNamed(name)) != nullptr; }, timeout);
    return found;
}

GtkWidget* JourneyApp::waitForText(const std::string& text, std::chrono::milliseconds timeout) {
    GtkWidget* found = nullptr;
    waitFor([&] { return (found = findText(text)) != nullptr; }, timeout);
    return found;
}

std::string JourneyApp::describeShown() const {
    std::ostringstream out;
    for (GtkWidget* w : findAll([](GtkWidget*) { return true; })) {
        const std::vector<std::string> texts = textsOf(w);
        const std::string name = gtk_widget_get_name(w);
        // Widgets without a name of their own are named after their type: only texts tell.
        if (texts.empty() && name.rfind("Gtk", 0) == 0) {
            continue;
        }
        out << "\n  " << name;
        for (const std::string& t : texts) {
            out << " \"" << t.substr(0, 80) << "\"";
        }
    }
    return out.str();
}

void JourneyApp::pointerTo(GtkWidget* widget, int x, int y) {
    aim(widget, [x, y] { return std::pair{x, y}; });
}

void JourneyApp::aim(GtkWidget* widget, const std::function<std::pair<int, int>()>& at) {
    // A widget made just now (a note's page, a tab strip built again) is mapped before its first
    // layout gives it a place and a size: until then its point is no place on the screen, and on
    // a loaded machine that layout can come seconds later.
    const auto laidOut = [&] {
        return gtk_widget_get_allocated_width(widget) > 1 &&
               gtk_widget_get_allocated_height(widget) > 1;
    };
    waitFor(laidOut);
    // A page that is still sliding in or laying out its tiles moves its widgets under the
    // pointer: aim once the point has stayed put over a few frames (bounded).
    const auto here = [&] {
        const auto [x, y] = at();
        return screenPoint(widget, x, y);
    };
    auto point = here();
    int still = 0;
    waitFor(
        [&] {
            pump(16ms);
            const auto now = here();
            still = now == point && laidOut() ? still + 1 : 0;
            point = now;
            return still >= 3;
        },
        2s);
    XTestFakeMotionEvent(xDisplay(), -1, point.first, point.second, CurrentTime);
    XFlush(xDisplay());
    pointer_ = point;
    pump(40ms);
    // A button takes a press once the pointer is over it, which it shows by its hover state.
    if (GTK_IS_BUTTON(widget)) {
        waitFor([&] { return (gtk_widget_get_state_flags(widget) & GTK_STATE_FLAG_PRELIGHT) != 0; },
                1s);
    }
}

void JourneyApp::clickAt(GtkWidget* widget, int x, int y, unsigned button) {
    pointerTo(widget, x, y);
    clickHere(button);
}

void JourneyApp::clickHere(unsigned button) {
    // The server lets go 40 ms after the press by its own clock. Let go after pumping the loop,
    // a click on a loaded machine was held for as long as the loop's slowest turn, and a row
    // that opens its menu on a long press took it for one.
    XTestFakeButtonEvent(xDisplay(), button, True, CurrentTime);
    XTestFakeButtonEvent(xDisplay(), button, False, 40);
    XFlush(xDisplay());
    pump(100ms);
}

void JourneyApp::click(GtkWidget* widget) {
    // Its middle as laid out when the pointer goes there: read before its first layout it was
    // the corner of a 1x1 widget, which on a pane beside the note list is the divider's grip.
    aim(widget, [widget] {
        return std::pair{gtk_widget_get_allocated_width(widget) / 2,
                         gtk_widget_get_allocated_height(widget) / 2};
    });
    clickHere(1);
}

bool JourneyApp::clickToFocus(GtkWidget* widget) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        click(widget);
        if (waitFor([&] { return gtk_widget_has_focus(widget); }, 3s)) {
            return true;
        }
    }
    return false;
}

void JourneyApp::keys(std::initializer_list<unsigned> keysyms) {
    for (const unsigned sym : keysyms) {
        XTestFakeKeyEvent(xDisplay(), XKeysymToKeycode(xDisplay(), sym), True, CurrentTime);
    }
    for (auto it = std::rbegin(keysyms); it != std::rend(keysyms); ++it) {
        XTestFakeKeyEvent(xDisplay(), XKeysymToKeycode(xDisplay(), *it), False, CurrentTime);
    }
    XFlush(xDisplay());
    pump(60ms);
}

void JourneyApp::type(const std::string& text) {
    sendText(text, true);
}

void JourneyApp::typeWhileBusy(const std::string& text) {
    sendText(text, false);
}

void JourneyApp::keysWhileBusy(std::initializer_list<unsigned> keysyms) {
    for (const unsigned sym : keysyms) {
        XTestFakeKeyEvent(xDisplay(), XKeysymToKeycode(xDisplay(), sym), True, CurrentTime);
    }
    for (auto it = std::rbegin(keysyms); it != std::rend(keysyms); ++it) {
        XTestFakeKeyEvent(xDisplay(), XKeysymToKeycode(xDisplay(), *it), False, CurrentTime);
    }
    XFlush(xDisplay());
}

void JourneyApp::clickWhileBusy(GtkWidget* widget, int x, int y) {
    pointerTo(widget, x, y);
    XTestFakeButtonEvent(xDisplay(), 1, True, CurrentTime);
    XTestFakeButtonEvent(xDisplay(), 1, False, CurrentTime);
    XFlush(xDisplay());
}

void JourneyApp::clickHereWhileBusy() {
    XTestFakeButtonEvent(xDisplay(), 1, True, CurrentTime);
    XTestFakeButtonEvent(xDisplay(), 1, False, CurrentTime);
    // Through the server before the app's next turn, so that turn reads the click.
    XSync(xDisplay(), False);
}

bool JourneyApp::holdWindowManager() {
    const char* pid = std::getenv("KESTROVA_TEST_WM_PID");
    const int wm = pid != nullptr ? std::atoi(pid) : 0;
    if (wm <= 0 || kill(wm, SIGSTOP) != 0) {
        return false;
    }
    heldWindowManager_ = wm;
    return true;
}

void JourneyApp::continueWindowManager() {
    if (heldWindowManager_ > 0) {
        kill(heldWindowManager_, SIGCONT);
        heldWindowManager_ = 0;
    }
}

void JourneyApp::sendText(const std::string& text, bool pumping) {
    g_autofree gunichar* chars = g_utf8_to_ucs4_fast(text.c_str(), -1, nullptr);
    for (gunichar* c = chars; *c != 0; ++c) {
        const KeySym sym = *c == '\n' ? XK_Return : gdk_unicode_to_keyval(*c);
        const KeyCode code = XKeysymToKeycode(xDisplay(), sym);
        if (code == 0) {
            throw std::invalid_argument("no key types this character of \"" + text + "\"");
        }
        // Shift when the character is on the key's second level.
        const bool shift = XkbKeycodeToKeysym(xDisplay(), code, 0, 0) != sym;
        if (shift) {
            XTestFakeKeyEvent(xDisplay(), XKeysymToKeycode(xDisplay(), XK_Shift_L), True,
                              CurrentTime);
        }
        XTestFakeKeyEvent(xDisplay(), code, True, CurrentTime);
        XTestFakeKeyEvent(xDisplay(), code, False, CurrentTime);
        if (shift) {
            XTestFakeKeyEvent(xDisplay(), XKeysymToKeycode(xDisplay(), XK_Shift_L), False,
                              CurrentTime);
        }
        XFlush(xDisplay());
        if (pumping) {
            pump(15ms);
        }
    }
    if (pumping) {
        pump(60ms);
    }
}

void JourneyApp::drag(GtkWidget* source, int fromX, int fromY, GtkWidget* target, int toX,
                      int toY) {
    watchDrags();
    // Pressed where the source is drawn, aimed as a click is.
    pointerTo(source, fromX, fromY);
    const auto from = pointer_;
    const auto to = screenPoint(target, toX, toY);
    pump(40ms);
    XTestFakeButtonEvent(xDisplay(), 1, True, CurrentTime);
    XFlush(xDisplay());
    pump(80ms);
    constexpr int kSteps = 24;
    for (int i = 1; i <= kSteps; ++i) {
        XTestFakeMotionEvent(xDisplay(), -1, from.first + (to.first - from.first) * i / kSteps,
                             from.second + (to.second - from.second) * i / kSteps, CurrentTime);
        XFlush(xDisplay());
        pump(30ms);
    }
    pointer_ = to;
    // Held still over the target until it has answered the drag (or refused it for long enough).
    waitFor([] { return lastDrag != nullptr; }, 3s);
    awaitDropAnswer();
    XTestFakeButtonEvent(xDisplay(), 1, False, CurrentTime);
    XFlush(xDisplay());
    pump(200ms);
}

void JourneyApp::awaitDropAnswer() {
    if (lastDrag == nullptr) {
        return;  // no drag of the app's own (one from another program answers that program)
    }
    waitFor([] { return gdk_drag_context_get_selected_action(lastDrag) != 0; }, 3s);
}

std::pair<int, int> JourneyApp::screenPoint(GtkWidget* widget, int x, int y) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    int wx = 0, wy = 0, ox = 0, oy = 0;
    gtk_widget_translate_coordinates(widget, toplevel, x, y, &wx, &wy);
    gdk_window_get_origin(gtk_widget_get_window(toplevel), &ox, &oy);
    return {ox + wx, oy + wy};
}

void JourneyApp::press() {
    XTestFakeButtonEvent(xDisplay(), 1, True, CurrentTime);
    XFlush(xDisplay());
    pump(80ms);
}

bool JourneyApp::lift(GtkWidget* source, int x, int y) {
    watchDrags();
    pointerTo(source, x, y);
    press();
    GdkDisplay* display = gtk_widget_get_display(source);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    // Past the drag threshold a few pixels at a time; the drag has begun once it holds the
    // pointer, and moves before that are not its own.
    const auto start = pointer_;
    for (int step = 1; step <= 12; ++step) {
        carryToScreen(start.first + step * 4, start.second);
        if (gdk_display_device_is_grabbed(display, pointer)) {
            break;
        }
    }
    if (!waitFor([&] { return gdk_display_device_is_grabbed(display, pointer) != FALSE; }, 3s)) {
        XTestFakeButtonEvent(xDisplay(), 1, False, CurrentTime);
        XFlush(xDisplay());
        pump(100ms);
        return false;
    }
    return true;
}

void JourneyApp::carryToScreen(int x, int y) {
    const auto from = pointer_;
    const int distance = std::max(std::abs(x - from.first), std::abs(y - from.second));
    const int steps = std::clamp(distance / 24, 1, 40);
    for (int i = 1; i <= steps; ++i) {
        XTestFakeMotionEvent(xDisplay(), -1, from.first + (x - from.first) * i / steps,
                             from.second + (y - from.second) * i / steps, CurrentTime);
        XFlush(xDisplay());
        pump(20ms);
    }
    pointer_ = {x, y};
}

void JourneyApp::carryTo(GtkWidget* target, int x, int y) {
    const auto to = screenPoint(target, x, y);
    carryToScreen(to.first, to.second);
    // A nudge once there, so that the place under the pointer answers a motion of its own.
    carryToScreen(to.first + 1, to.second);
    carryToScreen(to.first, to.second);
}

void JourneyApp::drop() {
    awaitDropAnswer();
    XTestFakeButtonEvent(xDisplay(), 1, False, CurrentTime);
    XFlush(xDisplay());
    pump(100ms);
}

std::vector<Row> JourneyApp::query(const std::string& sql) const {
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(databaseFile().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    std::unique_ptr<sqlite3, SqliteClose> db(raw);
    if (opened != SQLITE_OK) {
        throw std::runtime_error("cannot open the profile's database: " +
                                 std::string(sqlite3_errmsg(raw)));
    }
    sqlite3_busy_timeout(db.get(), 2000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        throw std::runtime_error("bad query " + sql + ": " + sqlite3_errmsg(db.get()));
    }
    std::vector<Row> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        Row row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            const auto* text = sqlite3_column_text(statement, c);
            row.push_back(text == nullptr
                              ? std::nullopt
                              : std::optional<std::string>(reinterpret_cast<const char*>(text)));
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return rows;
}

std::optional<std::string> JourneyApp::queryValue(const std::string& sql) const {
    const std::vector<Row> rows = query(sql);
    if (rows.empty() || rows.front().empty()) {
        return std::nullopt;
    }
    return rows.front().front();
}

void JourneyApp::laterStart(const std::vector<std::string>& arguments) {
    // The real runner, which finds this process's application on the bus, hands the arguments
    // over and ends. This loop must run meanwhile to answer it.
    std::vector<gchar*> argv{const_cast<gchar*>(KESTROVA_RUNNER_PATH)};
    for (const std::string& a : arguments) {
        argv.push_back(const_cast<gchar*>(a.c_str()));
    }
    argv.push_back(nullptr);
    GPid pid = 0;
    g_autoptr(GError) error = nullptr;
    if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                       &pid, &error)) {
        throw std::runtime_error(std::string("cannot start runner: ") + error->message);
    }
    // Shared with the watch, which may outlive this call when the start never ends.
    auto ended = std::make_shared<bool>(false);
    g_child_watch_add_full(
        G_PRIORITY_DEFAULT, pid,
        [](GPid child, gint, gpointer data) {
            g_spawn_close_pid(child);
            **static_cast<std::shared_ptr<bool>*>(data) = true;
        },
        new std::shared_ptr<bool>(ended),
        [](gpointer data) { delete static_cast<std::shared_ptr<bool>*>(data); });
    if (!waitFor([&] { return *ended; }, 20s)) {
        throw std::runtime_error("the later start did not end");
    }
}

}  // namespace kestrova::journeys
