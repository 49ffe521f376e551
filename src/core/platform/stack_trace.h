// A captured call stack with symbol names, for error logs and debug lines. Capturing is safe on
// any thread; resolving names reads the binary's debug information, so keep it off hot paths.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kestrova {

struct StackFrame {
    std::string function;    // demangled name; empty when the symbol is unknown
    std::string sourceFile;  // empty when there is no debug information for the frame
    std::size_t line = 0;    // 0 when unknown
    std::string text() const;
};

class StackTrace {
  public:
    StackTrace() = default;
    explicit StackTrace(std::vector<StackFrame> frames) : frames_(std::move(frames)) {}

    const std::vector<StackFrame>& frames() const noexcept { return frames_; }
    bool empty() const noexcept { return frames_.empty(); }
    // One frame a line: "#0 function at file:line".
    std::string text() const;

  private:
    std::vector<StackFrame> frames_;
};

// The caller's stack; `skip` drops that many frames above the caller (0 starts at the caller).
// Never throws: a failure gives an empty trace.
StackTrace captureStackTrace(std::size_t skip = 0) noexcept;

}  // namespace kestrova
