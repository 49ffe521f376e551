#include "core/error_log/fatal_signal_marker.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>
#include <fstream>
#include <mutex>
#include <system_error>
#include <vector>

#include "core/platform/app_directories.h"

namespace kestrova::error_log {

namespace {

// A sanitizer build keeps its own handlers for these (it reports there), so it installs none.
[[maybe_unused]] constexpr std::array kMarkedSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kMarkerPathMax = 4096;
constexpr int kMarkerFrames = 64;

// Filled once before the handlers go in; the handler only reads them.
char markerPath[kMarkerPathMax] = {};
std::vector<char> alternateStack;

void writeMarkerText(int fd, const char* text, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written <= 0) {
            return;
        }
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

const char* markedSignalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV (Segmentation fault)";
        case SIGBUS:
            return "SIGBUS (Bus error)";
        case SIGFPE:
            return "SIGFPE (Arithmetic exception)";
        case SIGILL:
            return "SIGILL (Illegal instruction)";
        case SIGABRT:
            return "SIGABRT (Aborted)";
        default:
            return "a fatal signal";
    }
}

// Async-signal-safe only: open, write, close, the frames without symbol look-ups, raise.
[[maybe_unused]] void onFatalSignal(int signal) {
    const int saved = errno;
    const int fd = ::open(markerPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const char* name = markedSignalName(signal);
        writeMarkerText(fd, name, std::strlen(name));
        writeMarkerText(fd, "\n", 1);
        void* frames[kMarkerFrames];
        const int count = ::backtrace(frames, kMarkerFrames);
        ::backtrace_symbols_fd(frames, count, fd);
        ::fsync(fd);
        ::close(fd);
    }
    errno = saved;
    // SA_RESETHAND put the default action back: the process ends as the signal meant.
    ::raise(signal);
}

}  // namespace

void installFatalSignalMarker(const std::filesystem::path& marker) {
#if defined(__SANITIZE_ADDRESS__)
    (void)marker;
#else
    static std::once_flag once;
    std::call_once(once, [&marker] {
        const std::string path = marker.string();
        if (path.empty() || path.size() >= kMarkerPathMax) {
            return;
        }
        std::memcpy(markerPath, path.c_str(), path.size() + 1);
        // The first backtrace loads the unwinder, which allocates: never inside the handler.
        void* warm[1];
        ::backtrace(warm, 1);
        // A stack overflow leaves no stack for the handler: it runs on one of its own.
        alternateStack.resize(std::max<std::size_t>(SIGSTKSZ, 64 * 1024));
        stack_t stack{};
        stack.ss_sp = alternateStack.data();
        stack.ss_size = alternateStack.size();
        ::sigaltstack(&stack, nullptr);
        struct sigaction action {};
        action.sa_handler = onFatalSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_ONSTACK;
        for (int signal : kMarkedSignals) {
            ::sigaction(signal, &action, nullptr);
        }
    });
#endif
}

std::optional<FatalSignalRecord> takeFatalSignalMarker(const std::filesystem::path& marker) {
    try {
        std::ifstream in(marker, std::ios::binary);
        if (!in) {
            return std::nullopt;
        }
        FatalSignalRecord record;
        std::string line;
        while (std::getline(in, line)) {
            if (record.signal.empty()) {
                record.signal = line;
                continue;
            }
            // "binary(function+0x1f)[0x7f...]": the function when the binary names one.
            StackFrame frame;
            const auto open = line.find('(');
            const auto end = line.find_first_of("+)", open == std::string::npos ? 0 : open);
            if (open != std::string::npos && end != std::string::npos && end > open + 1) {
                frame.function = line.substr(open + 1, end - open - 1);
            } else {
                frame.function = line;
            }
            record.frames.push_back(std::move(frame));
        }
        in.close();
        std::error_code ignored;
        std::filesystem::remove(marker, ignored);
        if (record.signal.empty()) {
            record.signal = "a fatal signal";
        }
        return record;
    } catch (...) {
        return std::nullopt;
    }
}

std::filesystem::path fatalSignalMarkerPath() {
    return applicationSupportDirectory() / "error_log" / "crash.marker";
}

}  // namespace kestrova::error_log
