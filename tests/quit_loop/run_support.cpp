/*
 * Starts a program as a child process on a profile folder, sends it keys through XTEST, and reads
 * back what it left in its logs and SQLite file. A caller builds the environment with
 * profileEnvironment, hands it to Child, and calls waitUntilReady before the first key, because
 * keys go to whichever window has the focus. Nothing is pushed by the child: progress is found by
 * polling with waitFor. The folder ties the parts together, since Child writes stderr.txt there,
 * waitUntilReady searches it, and profileDatabase points into the data folder that the environment
 * names.
 */
#include "quit_loop/run_support.h"

#include <X11/Xatom.h>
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
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace kestrova::quit_loop {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kPoll = 20ms;

// Reads the first item of a 32-bit window property. An absent property reads successfully with a
// count of 0 and so gives none. Any property type is accepted because _NET_ACTIVE_WINDOW holds a
// window and _NET_WM_PID a cardinal.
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
        // Xlib hands format 32 data over as an array of long, even where long has 64 bits, so the
        // cast must be to unsigned long and not to a 32-bit type.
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

struct SqliteClose {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};

}  // namespace

// The condition is tested before the deadline, so a zero bound still tests it once, and it is
// tested again after the last sleep. Its own running time is not cut short, so a slow condition
// can overrun the bound.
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

bool activeWindowOf(Display* display, pid_t pid) {
    // The active window can be one that is gone by the time it is read (the last run's):
    // a failed read is a "no", not the end of the program (Xlib's default handler exits).
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const auto active = cardinalProperty(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW");
    if (!active || *active == 0) {
        return false;
    }
    const auto owner = cardinalProperty(display, static_cast<Window>(*active), "_NET_WM_PID");
    // Climbs from the window's owner to its ancestors. If gdb is 100 and started the runner as
    // 120, a window of 120 matches 100 at the second step. The climb ends at process 1, or at 0
    // when a parent cannot be read.
    for (pid_t p = owner ? static_cast<pid_t>(*owner) : 0; p > 1; p = parentOf(p)) {
        if (p == pid) {
            return true;
        }
    }
    return false;
}

void sendKey(Display* display, KeySym keysym, bool press, std::chrono::milliseconds pace) {
    const KeyCode code = XKeysymToKeycode(display, keysym);
    XTestFakeKeyEvent(display, code, press ? True : False, CurrentTime);
    // The fake event only sits in Xlib's output buffer until it is flushed. Waiting for the server
    // here makes the pace count from an event that was really delivered.
    XSync(display, False);
    std::this_thread::sleep_for(pace);
}

// Control goes down before the key and up after it, so the app sees the key with the modifier
// held. At 25 ms a plain tap takes at least 50 ms and one with Control 100 ms.
void tap(Display* display, KeySym keysym, bool control, std::chrono::milliseconds pace) {
    if (control) {
        sendKey(display, XK_Control_L, true, pace);
    }
    sendKey(display, keysym, true, pace);
    sendKey(display, keysym, false, pace);
    if (control) {
        sendKey(display, XK_Control_L, false, pace);
    }
}

void typeText(Display* display, const std::string& text, std::chrono::milliseconds pace) {
    for (const char c : text) {
        // Latin-1 keysyms equal their character codes, so 'a' (0x61) is XK_a. No Shift is sent, so
        // a capital letter would arrive as a small one.
        tap(display, c == ' ' ? XK_space : static_cast<KeySym>(static_cast<unsigned char>(c)),
            false, pace);
    }
}

std::optional<long long> readCount(const fs::path& database, const std::string& sql,
                                   const std::string& parameter) {
    if (!fs::exists(database)) {
        return std::nullopt;
    }
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(database.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // SQLite can return a handle even when opening fails, so it is owned before the result is
    // checked.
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
    // Must come before db goes out of scope: sqlite3_close refuses to close a connection that
    // still has an unfinalized statement. A step that gives no row, such as one that stayed busy,
    // leaves the value empty.
    sqlite3_finalize(statement);
    return value;
}

std::size_t storedWords(const fs::path& database, const std::vector<std::string>& words,
                        bool drafts) {
    // The space between title and text keeps a word from matching across the join, and coalesce
    // keeps one NULL column from turning the whole text NULL. Both subqueries use ?1, so a single
    // bind serves them.
    const std::string inNotes =
        "SELECT COUNT(*) FROM thoughts WHERE instr(coalesce(title, '') || ' ' || "
        "coalesce(body, ''), ?1) > 0";
    const std::string inDrafts =
        " + (SELECT COUNT(*) FROM thought_drafts WHERE dirty = 1 AND "
        "instr(coalesce(draft_title, '') || ' ' || draft_body, ?1) > 0)";
    const std::string sql = drafts ? "SELECT (" + inNotes + ")" + inDrafts : inNotes;
    std::size_t stored = 0;
    for (const std::string& word : words) {
        // A word found in several notes still counts once, while a word listed twice in `words`
        // counts twice. An unreadable database counts as 0, the same as a missing word.
        if (readCount(database, sql, word).value_or(0) > 0) {
            ++stored;
        }
    }
    return stored;
}

std::optional<std::string> sanitizerReport(const std::string& errors) {
    static constexpr std::array kMarks = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                          "runtime error:", "SUMMARY: UndefinedBehaviorSanitizer",
                                          "WARNING: ThreadSanitizer"};
    // The order of the marks decides, not their place in the text: an AddressSanitizer error is
    // returned even if a runtime error stands above it.
    for (const char* mark : kMarks) {
        const auto at = errors.find(mark);
        if (at != std::string::npos) {
            const auto lineStart = errors.rfind('\n', at);
            const auto begin = lineStart == std::string::npos ? 0 : lineStart + 1;
            // When no newline follows, find gives npos and substr stops at the end of the text.
            return errors.substr(begin, errors.find('\n', at) - begin);
        }
    }
    return std::nullopt;
}

Child::Child(const fs::path& program, const fs::path& folder,
             const std::map<std::string, std::string>& extra) {
    std::map<std::string, std::string> merged;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const auto eq = entry.find('=');
        if (eq != std::string::npos) {
            merged[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
    }
    // An inherited value is dropped before `extra` is applied, so the child has this variable only
    // if the caller passes it. For other names, `extra` wins over the inherited value.
    merged.erase("KESTROVA_APP_LIBRARY");
    for (const auto& [key, value] : extra) {
        merged[key] = value;
    }
    std::vector<std::string> entries;
    for (const auto& [key, value] : merged) {
        entries.push_back(key + "=" + value);
    }
    std::vector<char*> envp;
    // Pointers are taken only once `entries` is complete, since a later push_back could move the
    // strings.
    for (std::string& entry : entries) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    // Everything that allocates is done before the fork, leaving only system calls in the child.
    // The paths are used after chdir, so `program` and `folder` need to be absolute.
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
            // _exit skips the parent's exit handlers and buffered output, which the child has
            // copies of. Status 126 means the set-up failed, 127 that execve did.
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

// SIGKILL also ends a process held by SIGSTOP, and the blocking wait collects it so that no zombie
// is left.
Child::~Child() {
    if (running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
    }
}

// Asking also reaps: the call that finds the process ended stores its raw wait status in status_.
// After that the pid may belong to another process, so reaped_ stops further waits, and signal
// asks here before it sends.
bool Child::running() {
    if (reaped_ || pid_ <= 0) {
        return false;
    }
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        reaped_ = true;
    }
    return !reaped_;
}

void Child::signal(int number) {
    if (running()) {
        kill(pid_, number);
    }
}

std::map<std::string, std::string> profileEnvironment(const fs::path& folder,
                                                      const std::string& applicationId) {
    std::map<std::string, std::string> env = {
        {"KESTROVA_APPLICATION_ID", applicationId},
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
    return env;
}

// Has to match the XDG_DATA_HOME set in profileEnvironment. The folder below it is fixed, whatever
// application id the run uses.
fs::path profileDatabase(const fs::path& folder) {
    return folder / "data" / "app.kestrova" / "kestrova_db.sqlite";
}

// The two waits each get the full bound, so this can take twice as long. Both also stop when the
// child ends, which is why running() is asked again before success is reported.
bool waitUntilReady(Child& child, Display* display, const fs::path& folder,
                    std::chrono::milliseconds bound, std::string& detail) {
    const fs::path errors = folder / "stderr.txt";
    const bool listed = waitFor(
        [&] {
            return !child.running() || readText(errors).find("probe list") != std::string::npos;
        },
        bound);
    const bool active =
        listed && child.running() &&
        waitFor([&] { return !child.running() || activeWindowOf(display, child.pid()); }, bound);
    if (listed && active && child.running()) {
        return true;
    }
    // The ended case is tested first because an early exit also makes `listed` true.
    detail = !child.running() ? "ended before it was ready"
             : !listed        ? "the note list never drew"
                              : "its window never became active";
    return false;
}

}  // namespace kestrova::quit_loop
