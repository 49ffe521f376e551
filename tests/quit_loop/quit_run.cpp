#include "quit_loop/quit_run.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <thread>

extern char** environ;

namespace kestrova::quit_loop {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A typist's pace between two key events: the app is to see separate presses, not a burst that
// X delivers in one read.
constexpr auto kKeyPace = 25ms;
constexpr auto kPoll = 20ms;

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
    const auto deadline = Clock::now() + bound;
    while (!condition()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct DisplayClose {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayClose>;

std::optional<unsigned long> cardinalProperty(Display* display, Window window, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool read =
        XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success;
    std::optional<unsigned long> value;
    if (read && data != nullptr && count == 1 && format == 32) {
        value = *reinterpret_cast<unsigned long*>(data);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return value;
}

// The parent of `pid`, from /proc; 0 when it cannot be read.
pid_t parentOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("PPid:", 0) == 0) {
            return static_cast<pid_t>(std::atol(line.c_str() + 5));
        }
    }
    return 0;
}

// Whether the window the window manager made active belongs to `pid` or to a process it started
// (the runner under a wrapper: gdb, a tracer).
bool activeWindowOf(Display* display, pid_t pid) {
    const auto active = cardinalProperty(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW");
    if (!active || *active == 0) {
        return false;
    }
    const auto owner = cardinalProperty(display, static_cast<Window>(*active), "_NET_WM_PID");
    for (pid_t p = owner ? static_cast<pid_t>(*owner) : 0; p > 1; p = parentOf(p)) {
        if (p == pid) {
            return true;
        }
    }
    return false;
}

void sendKey(Display* display, KeySym keysym, bool press) {
    const KeyCode code = XKeysymToKeycode(display, keysym);
    XTestFakeKeyEvent(display, code, press ? True : False, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(kKeyPace);
}

void tap(Display* display, KeySym keysym, bool control = false) {
    if (control) {
        sendKey(display, XK_Control_L, true);
    }
    sendKey(display, keysym, true);
    sendKey(display, keysym, false);
    if (control) {
        sendKey(display, XK_Control_L, false);
    }
}

// Letters and spaces only: each has a key of its own on the default keymap, without Shift.
void typeText(Display* display, const std::string& text) {
    for (const char c : text) {
        tap(display, c == ' ' ? XK_space : static_cast<KeySym>(static_cast<unsigned char>(c)));
    }
}

struct SqliteClose {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};

// One integer read with a read-only connection of its own; none when the file cannot be read
// (not made yet, or held by a write for longer than the busy timeout).
std::optional<long long> readCount(const fs::path& database, const std::string& sql,
                                   const std::string& parameter = {}) {
    if (!fs::exists(database)) {
        return std::nullopt;
    }
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(database.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    std::unique_ptr<sqlite3, SqliteClose> db(raw);
    if (opened != SQLITE_OK) {
        return std::nullopt;
    }
    sqlite3_busy_timeout(db.get(), 2000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        return std::nullopt;
    }
    if (!parameter.empty()) {
        sqlite3_bind_text(statement, 1, parameter.c_str(), -1, SQLITE_TRANSIENT);
    }
    std::optional<long long> value;
    if (sqlite3_step(statement) == SQLITE_ROW) {
        value = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    return value;
}

std::size_t storedWords(const fs::path& database, const std::vector<std::string>& words) {
    std::size_t stored = 0;
    for (const std::string& word : words) {
        const auto count =
            readCount(database,
                      "SELECT COUNT(*) FROM thoughts WHERE instr(coalesce(title, '') "
                      "|| ' ' || coalesce(body, ''), ?1) > 0",
                      word);
        if (count.value_or(0) > 0) {
            ++stored;
        }
    }
    return stored;
}

// The report a sanitizer wrote, if any: its first line.
std::optional<std::string> sanitizerReport(const std::string& errors) {
    static constexpr std::array kMarks = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                          "runtime error:", "SUMMARY: UndefinedBehaviorSanitizer",
                                          "WARNING: ThreadSanitizer"};
    for (const char* mark : kMarks) {
        const auto at = errors.find(mark);
        if (at != std::string::npos) {
            const auto lineStart = errors.rfind('\n', at);
            const auto begin = lineStart == std::string::npos ? 0 : lineStart + 1;
            return errors.substr(begin, errors.find('\n', at) - begin);
        }
    }
    return std::nullopt;
}

class Child {
  public:
    Child(const fs::path& program, const fs::path& folder,
          const std::map<std::string, std::string>& extra) {
        std::map<std::string, std::string> merged;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry(*e);
            const auto eq = entry.find('=');
            if (eq != std::string::npos) {
                merged[entry.substr(0, eq)] = entry.substr(eq + 1);
            }
        }
        merged.erase("KESTROVA_APP_LIBRARY");
        for (const auto& [key, value] : extra) {
            merged[key] = value;
        }
        std::vector<std::string> entries;
        for (const auto& [key, value] : merged) {
            entries.push_back(key + "=" + value);
        }
        std::vector<char*> envp;
        for (std::string& entry : entries) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        std::string path = program.string();
        std::array<char*, 2> argv = {path.data(), nullptr};
        const std::string out = (folder / "stdout.txt").string();
        const std::string err = (folder / "stderr.txt").string();
        const std::string dir = folder.string();
        pid_ = fork();
        if (pid_ == 0) {
            // A crash leaves a core file in the run's folder (a core_pattern of "core").
            const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
            setrlimit(RLIMIT_CORE, &unlimited);
            if (chdir(dir.c_str()) != 0) {
                _exit(126);
            }
            const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int nullFd = open("/dev/null", O_RDONLY);
            if (outFd < 0 || errFd < 0 || nullFd < 0) {
                _exit(126);
            }
            dup2(nullFd, STDIN_FILENO);
            dup2(outFd, STDOUT_FILENO);
            dup2(errFd, STDERR_FILENO);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
    }
    ~Child() {
        if (running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }
    bool running() {
        if (reaped_ || pid_ <= 0) {
            return false;
        }
        if (waitpid(pid_, &status_, WNOHANG) == pid_) {
            reaped_ = true;
        }
        return !reaped_;
    }
    int status() const { return status_; }
    void signal(int number) {
        if (running()) {
            kill(pid_, number);
        }
    }

  private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool reaped_ = false;
};

}  // namespace

const char* outcomeName(QuitOutcome outcome) {
    switch (outcome) {
        case QuitOutcome::clean:
            return "clean";
        case QuitOutcome::crashed:
            return "crashed";
        case QuitOutcome::failedExit:
            return "failed exit";
        case QuitOutcome::sanitizer:
            return "sanitizer report";
        case QuitOutcome::hung:
            return "hung";
        case QuitOutcome::notStarted:
            return "not started";
    }
    return "?";
}

QuitRunResult runOneQuit(const QuitRunOptions& options) {
    QuitRunResult result;
    const fs::path& folder = options.folder;
    fs::create_directories(folder);
    std::map<std::string, std::string> env = {
        {"KESTROVA_APPLICATION_ID", options.applicationId},
        // "probe list" on stderr once the note list has drawn: the app is ready for Ctrl+N.
        {"KESTROVA_STARTUP_PROBE", "1"},
        {"GDK_BACKEND", "x11"},
    };
    for (const char* name : {"home", "data", "config", "cache", "state"}) {
        fs::create_directories(folder / name);
    }
    env["HOME"] = (folder / "home").string();
    env["XDG_DATA_HOME"] = (folder / "data").string();
    env["XDG_CONFIG_HOME"] = (folder / "config").string();
    env["XDG_CACHE_HOME"] = (folder / "cache").string();
    env["XDG_STATE_HOME"] = (folder / "state").string();
    const fs::path appFolder = folder / "data" / "app.kestrova";
    const fs::path database = appFolder / "kestrova_db.sqlite";
    const fs::path errors = folder / "stderr.txt";

    DisplayPtr display(XOpenDisplay(nullptr));
    int event = 0, error = 0, major = 0, minor = 0;
    if (!display || !XTestQueryExtension(display.get(), &event, &error, &major, &minor)) {
        result.detail = "no X display with XTEST";
        return result;
    }

    const auto finish = [&](QuitRunResult& r) {
        // Words the editor lost (typed before it took the keyboard, or right before a quit) are
        // counted, not kept: the folder is kept for what the exit did wrong.
        const bool ok = r.outcome == QuitOutcome::clean &&
                        (options.quitAtOnce || r.wordsStored >= r.wordsStoredBeforeQuit);
        const fs::path marker = appFolder / "error_log" / "crash.marker";
        if (fs::exists(marker)) {
            r.crashMarker = readText(marker);
        }
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename().string().rfind("core", 0) == 0) {
                r.coreDumped = true;
            }
        }
        if (ok && !options.keepAll) {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        } else {
            r.kept = folder;
        }
    };

    Child child(options.runner, folder, env);
    if (!child.started()) {
        result.detail = "cannot start " + options.runner.string();
        finish(result);
        return result;
    }
    const bool listed = waitFor(
        [&] {
            return !child.running() || readText(errors).find("probe list") != std::string::npos;
        },
        options.startBound);
    const bool active =
        listed && child.running() &&
        waitFor([&] { return !child.running() || activeWindowOf(display.get(), child.pid()); },
                options.startBound);
    if (!listed || !active || !child.running()) {
        result.detail = !child.running() ? "ended before it was ready"
                        : !listed        ? "the note list never drew"
                                         : "its window never became active";
        if (!child.running()) {
            const int status = child.status();
            result.outcome = WIFSIGNALED(status) ? QuitOutcome::crashed : QuitOutcome::failedExit;
            result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
        }
        finish(result);
        return result;
    }

    // A new note, then the words, as a user types them once it has opened (its row is there).
    // Keys typed before that are another matter (they are to reach the note too, but that is the
    // editor's, not the exit's, to keep).
    const std::string countNotes = "SELECT COUNT(*) FROM thoughts";
    const long long before = readCount(database, countNotes).value_or(0);
    tap(display.get(), XK_n, true);
    waitFor([&] { return readCount(database, countNotes).value_or(0) > before; },
            options.storeBound);
    std::string text;
    for (const std::string& word : options.words) {
        text += (text.empty() ? "" : " ") + word;
    }
    typeText(display.get(), text);
    result.wordsTyped = options.words.size();
    if (!options.quitAtOnce) {
        // The last word stored means the typing has been saved; a key lost before the editor
        // took the keyboard is the editor's to answer for, and counts as a shortfall only.
        if (!waitFor([&] { return storedWords(database, {options.words.back()}) == 1; },
                     options.storeBound)) {
            result.detail = "the last word was not stored before the quit";
        }
        result.wordsStoredBeforeQuit = storedWords(database, options.words);
    }
    const auto quitAt = Clock::now();
    tap(display.get(), XK_q, true);
    if (!waitFor([&] { return !child.running(); }, options.exitBound)) {
        // An abort leaves a core (and the marker) that shows where it hangs.
        result.outcome = QuitOutcome::hung;
        child.signal(SIGABRT);
        if (!waitFor([&] { return !child.running(); }, 10s)) {
            child.signal(SIGKILL);
            waitFor([&] { return !child.running(); }, 10s);
        }
    }
    result.exitTime = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - quitAt);
    const int status = child.status();
    const std::optional<std::string> report = sanitizerReport(readText(errors));
    if (result.outcome != QuitOutcome::hung) {
        if (report) {
            result.outcome = QuitOutcome::sanitizer;
            result.detail = *report;
        } else if (WIFSIGNALED(status)) {
            result.outcome = QuitOutcome::crashed;
        } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
            result.outcome = QuitOutcome::failedExit;
        } else {
            result.outcome = QuitOutcome::clean;
        }
    }
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    result.wordsStored = storedWords(database, options.words);
    finish(result);
    return result;
}

}  // namespace kestrova::quit_loop
