#include "core/log/debug_log.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

namespace kestrova {
namespace {

// Constant-initialised, so they exist before and outlive every dynamically created object:
// stores and threads that log while the process shuts down still find them. The sink runs outside
// the lock, so a sink that logs again cannot deadlock; stdio locks stderr per call, and each line
// goes out in one fwrite.
constinit std::mutex sinkMutex;
constinit std::shared_ptr<const DebugLogSink> sinkSlot;

void deliver(const DebugLogEntry& entry) noexcept {
    try {
        std::shared_ptr<const DebugLogSink> sink;
        {
            std::lock_guard lock(sinkMutex);
            sink = sinkSlot;
        }
        if (sink && *sink) {
            (*sink)(entry);
            return;
        }
        const std::string text = formatDebugLogEntry(entry);
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    } catch (...) {
        // A log line is never worth a failure of the code that wrote it.
    }
}

}  // namespace

void debugLog(std::string_view message, std::string_view tag, std::string_view error,
              std::string_view stackTrace) noexcept {
    if constexpr (!debugLogEnabled()) {
        return;
    }
    try {
        deliver(DebugLogEntry{std::string(message), std::string(tag), std::string(error),
                              std::string(stackTrace)});
    } catch (...) {
    }
}

void debugLog(std::string_view message, std::string_view tag, const std::exception_ptr& error,
              std::string_view stackTrace) noexcept {
    if constexpr (!debugLogEnabled()) {
        return;
    }
    try {
        const std::string text = error ? describeError(error) : std::string();
        debugLog(message, tag, std::string_view(text), stackTrace);
    } catch (...) {
    }
}

DebugLogSink setDebugLogSink(DebugLogSink sink) {
    auto next = sink ? std::make_shared<const DebugLogSink>(std::move(sink)) : nullptr;
    std::shared_ptr<const DebugLogSink> previous;
    {
        std::lock_guard lock(sinkMutex);
        previous = std::exchange(sinkSlot, std::move(next));
    }
    return previous ? *previous : DebugLogSink();
}

std::string describeError(const std::exception_ptr& error) noexcept {
    try {
        if (!error) {
            return "no error";
        }
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return e.what();
        } catch (const std::string& text) {
            return text;
        } catch (const char* text) {
            return text != nullptr ? text : "unknown error";
        } catch (...) {
            return "unknown error";
        }
    } catch (...) {
        return {};
    }
}

std::string formatDebugLogEntry(const DebugLogEntry& entry) {
    std::string line;
    if (!entry.tag.empty()) {
        line += '[';
        line += entry.tag;
        line += "] ";
    }
    line += entry.message;
    if (!entry.error.empty()) {
        // Messages like "Uncaught error: " already end in a separator.
        if (!line.empty() && line.back() != ' ') {
            line += ": ";
        }
        line += entry.error;
    }
    line += '\n';
    if (!entry.stackTrace.empty()) {
        line += entry.stackTrace;
        if (line.back() != '\n') {
            line += '\n';
        }
    }
    return line;
}

}  // namespace kestrova
