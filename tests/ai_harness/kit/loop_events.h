// Reading a tool loop run in tests: every event as one short line, and a run driven to its end.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "core/async/stream.h"
#include "features/ai/local/runtime/local_ai_stream_event.h"

namespace kestrova::ai::testing {

// "text:Hi", "thinking:…", "status:…", "activity:call_2:done:Calculated 4", "usage:120/8000",
// "complete:cut" or "complete:ok".
std::string describeEvent(const LocalAiStreamEvent& event);

struct CollectedRun {
    std::vector<LocalAiStreamEvent> events;
    std::exception_ptr error;

    std::vector<std::string> lines() const;
    // Only the lines starting with one of the prefixes.
    std::vector<std::string> lines(const std::vector<std::string>& prefixes) const;
    std::string errorText() const;
};

// Listens until the stream ends; the main loop runs meanwhile.
CollectedRun collectRun(Stream<LocalAiStreamEvent> stream);

}  // namespace kestrova::ai::testing
