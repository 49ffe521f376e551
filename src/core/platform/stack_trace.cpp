#include "core/platform/stack_trace.h"

// libbacktrace (linked statically from the compiler's own copy) reads DWARF for names, files and
// lines without any extra library at run time.
#define BOOST_STACKTRACE_USE_BACKTRACE
#include <boost/stacktrace.hpp>

#include <string>

namespace kestrova {

std::string StackFrame::text() const {
    std::string out = function.empty() ? std::string("??") : function;
    if (!sourceFile.empty()) {
        out += " at ";
        out += sourceFile;
        if (line != 0) {
            out += ':';
            out += std::to_string(line);
        }
    }
    return out;
}

std::string StackTrace::text() const {
    std::string out;
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        out += '#';
        out += std::to_string(i);
        out += ' ';
        out += frames_[i].text();
        out += '\n';
    }
    return out;
}

// noinline keeps this frame on the stack, so the skip count below stays exact in optimised builds.
[[gnu::noinline]] StackTrace captureStackTrace(std::size_t skip) noexcept {
    try {
        // Skip this function itself; boost's own frames are already left out.
        const boost::stacktrace::stacktrace raw(skip + 1, static_cast<std::size_t>(-1));
        std::vector<StackFrame> frames;
        frames.reserve(raw.size());
        for (const auto& frame : raw) {
            frames.push_back(StackFrame{frame.name(), frame.source_file(), frame.source_line()});
        }
        return StackTrace(std::move(frames));
    } catch (...) {
        return {};
    }
}

}  // namespace kestrova
