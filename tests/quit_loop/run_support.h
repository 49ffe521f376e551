// What the runs of the real app driven from outside share: a runner process of its own on a
// profile folder, the window manager's active window, keys through XTEST at a typist's pace, and
// counts read from the profile's database with a connection of its own.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::quit_loop {

// A typist's pace between two key events: the app is to see separate presses, not a burst that
// X delivers in one read.
inline constexpr std::chrono::milliseconds kKeyPace{25};

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds bound);
std::string readText(const std::filesystem::path& file);

struct DisplayClose {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayClose>;

// Whether the window the window manager made active belongs to `pid` or to a process it started
// (the runner under a wrapper: gdb, a tracer).
bool activeWindowOf(Display* display, pid_t pid);

// `pace` after each key event.
void sendKey(Display* display, KeySym keysym, bool press,
             std::chrono::milliseconds pace = kKeyPace);
void tap(Display* display, KeySym keysym, bool control = false,
         std::chrono::milliseconds pace = kKeyPace);
// Letters and spaces only: each has a key of its own on the default keymap, without Shift.
void typeText(Display* display, const std::string& text, std::chrono::milliseconds pace = kKeyPace);

// One integer read with a read-only connection of its own; none when the file cannot be read
// (not made yet, or held by a write for longer than the busy timeout).
std::optional<long long> readCount(const std::filesystem::path& database, const std::string& sql,
                                   const std::string& parameter = {});
// How many of `words` the notes' titles and texts hold; with `drafts`, the unsaved drafts'
// texts count too.
std::size_t storedWords(const std::filesystem::path& database,
                        const std::vector<std::string>& words, bool drafts = false);

// The report a sanitizer wrote, if any: its first line.
std::optional<std::string> sanitizerReport(const std::string& errors);

// The profile of a run in `folder`: its own home and XDG folders, an application id of its own,
// the start probe on. Where its database lies.
std::map<std::string, std::string> profileEnvironment(const std::filesystem::path& folder,
                                                      const std::string& applicationId);
std::filesystem::path profileDatabase(const std::filesystem::path& folder);

// The runner as a process of its own, in `folder` (output to stdout.txt and stderr.txt there,
// core files allowed); killed when it is still running at the end.
class Child {
  public:
    Child(const std::filesystem::path& program, const std::filesystem::path& folder,
          const std::map<std::string, std::string>& extra);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }
    bool running();
    int status() const { return status_; }
    void signal(int number);

  private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool reaped_ = false;
};

// Until the child's note list has drawn and its window is the active one; false (with why in
// `detail`) when it ended or never got there.
bool waitUntilReady(Child& child, Display* display, const std::filesystem::path& folder,
                    std::chrono::milliseconds bound, std::string& detail);

}  // namespace kestrova::quit_loop
