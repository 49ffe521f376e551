/*
 * Drives a tool loop's event stream to its end on the main loop and turns the events into short
 * text lines for comparison. The collector gathers events in order and resumes when the stream
 * finishes or fails; an error is stored in the result, not thrown. The line methods build their
 * text anew from the stored events on each call.
 */
#include "ai_harness/kit/loop_events.h"

#include <memory>

#include "core/async/completer.h"
#include "core/async/run_until_complete.h"

namespace kestrova::ai::testing {
namespace {

std::string stateName(AiToolActivityState state) {
    switch (state) {
        case AiToolActivityState::running:
            return "running";
        case AiToolActivityState::done:
            return "done";
        case AiToolActivityState::failed:
            return "failed";
    }
    // Reached only for a value outside the listed states; the switch has no default, so compilers
    // can warn when a state is added.
    return "?";
}

Task<CollectedRun> collect(Stream<LocalAiStreamEvent> stream) {
    // Shared with the callbacks, so the events they add are seen here after the wait.
    auto run = std::make_shared<CollectedRun>();
    Completer<> ended;
    StreamSubscription subscription =
        stream.listen([run](LocalAiStreamEvent event) { run->events.push_back(std::move(event)); },
                      [run, ended](std::exception_ptr error) mutable {
                          run->error = error;
                          // An error and the end may both be reported, and the completer must be
                          // completed once only.
                          if (!ended.isCompleted()) {
                              ended.complete();
                          }
                      },
                      [ended]() mutable {
                          if (!ended.isCompleted()) {
                              ended.complete();
                          }
                      });
    co_await ended.future();
    // Returns a copy, because the callbacks may still hold the shared one.
    co_return *run;
}

}  // namespace

std::string describeEvent(const LocalAiStreamEvent& event) {
    if (const auto* text = std::get_if<LocalAiTextEvent>(&event)) {
        return "text:" + text->text;
    }
    if (const auto* thinking = std::get_if<LocalAiThinkingEvent>(&event)) {
        return "thinking:" + thinking->text;
    }
    if (const auto* status = std::get_if<LocalAiStatusEvent>(&event)) {
        return "status:" + status->message;
    }
    if (const auto* activity = std::get_if<LocalAiToolActivityEvent>(&event)) {
        // Id, state and message are joined by colons, so a prefix such as "activity:call_2:"
        // selects one call's whole history.
        return "activity:" + activity->activity.id + ":" + stateName(activity->activity.state) +
               ":" + activity->activity.message;
    }
    if (const auto* usage = std::get_if<LocalAiContextUsageEvent>(&event)) {
        return "usage:" + std::to_string(usage->usedTokens) + "/" +
               std::to_string(usage->windowTokens);
    }
    if (const auto* completion = std::get_if<LocalAiCompletionEvent>(&event)) {
        return completion->mayBeIncomplete ? "complete:cut" : "complete:ok";
    }
    // Whatever matched none of the types above gets this fixed label, without its content.
    return "provider-state";
}

std::vector<std::string> CollectedRun::lines() const {
    std::vector<std::string> out;
    for (const auto& event : events) {
        out.push_back(describeEvent(event));
    }
    return out;
}

std::vector<std::string> CollectedRun::lines(const std::vector<std::string>& prefixes) const {
    std::vector<std::string> out;
    for (const auto& line : lines()) {
        for (const auto& prefix : prefixes) {
            if (line.starts_with(prefix)) {
                out.push_back(line);
                // Stops at the first match, so a line that fits two prefixes, such as "text:" and
                // "text:Hi", is listed once. An empty prefix list selects nothing.
                break;
            }
        }
    }
    return out;
}

std::string CollectedRun::errorText() const {
    // A run without an error gives an empty string, so tests can compare the text directly.
    if (!error) {
        return {};
    }
    try {
        // Rethrowing is the way to reach the message behind an exception pointer. Something not
        // derived from std::exception would leave this method.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
}

CollectedRun collectRun(Stream<LocalAiStreamEvent> stream) {
    CollectedRun run = runUntilComplete(collect(std::move(stream)));
    // Lets abandoned work (a cancelled handler, a stopped timer) finish its last steps.
    for (int i = 0; i < 8; ++i) {
        runUntilComplete([]() -> Task<void> { co_await onMain(); }());
    }
    return run;
}

}  // namespace kestrova::ai::testing
