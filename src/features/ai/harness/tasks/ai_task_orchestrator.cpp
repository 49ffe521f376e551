/*
 * Computes each next value of a task session: a method takes the session by value, changes that
 * copy and returns it, so a caller that drops the result loses the change. Progress items are
 * found by key, and a step reported again replaces its line instead of adding one. Moving to a
 * state closes the items still running, while failing or cancelling also adds a closing item and
 * sets the completion time. Each method reads the clock once, so all the times it writes in one
 * change are equal.
 */
#include <array>
#include <cstdio>
#include <random>

#include "core/text/whitespace.h"
#include "features/ai/harness/tasks/ai_task_session.h"

namespace kestrova::ai {
namespace {

// Pending and waiting items keep their state; only running ones become done. An empty key to
// except is how fail and cancel close all that run, as their items have keys of their own.
void closeRunning(AiTaskSession& s, std::string_view except, DateTime now) {
    for (auto& item : s.progressItems) {
        if (item.state == AiProgressItemState::running && item.key != except) {
            item.state = AiProgressItemState::done;
            item.updatedAt = now;
        }
    }
}

// The replaced item keeps its place in the list, so lines do not jump. The whole item is replaced:
// details and line from an earlier update are gone unless the new item brings them.
void upsert(AiTaskSession& s, AiProgressItem item) {
    for (auto& existing : s.progressItems) {
        if (existing.key == item.key) {
            existing = std::move(item);
            return;
        }
    }
    s.progressItems.push_back(std::move(item));
}

}  // namespace

// The enum value is the index, so the names must stay in the order of AiTaskState, and a new state
// needs a name at the same position.
std::string_view taskStateWireName(AiTaskState state) {
    static constexpr std::array<std::string_view, 15> kNames{"idle",
                                                             "parsing_request",
                                                             "resolving_scope",
                                                             "retrieving_candidates",
                                                             "expanding_related_context",
                                                             "reading_selected_notes",
                                                             "extracting_findings",
                                                             "compacting_evidence",
                                                             "synthesizing_draft",
                                                             "preview_ready",
                                                             "awaiting_user_input",
                                                             "applying_changes",
                                                             "done",
                                                             "failed",
                                                             "cancelled"};
    return kNames[static_cast<std::size_t>(state)];
}

bool isTerminal(AiTaskState state) {
    return state == AiTaskState::done || state == AiTaskState::failed ||
           state == AiTaskState::cancelled;
}

// Fills 16 random bytes, then overwrites the bits that mark the version and variant.
std::string randomUuid() {
    std::random_device device;
    // Two 32-bit draws form the 64-bit seed, the first in the upper half.
    std::mt19937_64 engine((static_cast<std::uint64_t>(device()) << 32) ^ device());
    std::array<unsigned char, 16> b{};
    for (auto& byte : b)
        byte = static_cast<unsigned char>(engine());
    // The upper four bits become 4, so 0xFF turns into 0x4F. In byte 8 the top two bits become 10,
    // so 0xFF turns into 0xBF.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    // 32 hex digits, 4 hyphens and the closing null make 37.
    char out[37];
    std::snprintf(out, sizeof out,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return out;
}

// An empty function selects the default, so a caller can replace the ids, the clock or both to get
// repeatable results.
AiTaskOrchestrator::AiTaskOrchestrator(std::function<std::string()> newId,
                                       std::function<DateTime()> clock)
    : newId_(newId ? std::move(newId) : randomUuid),
      clock_(clock ? std::move(clock) : DateTime::now) {}

AiTaskSession AiTaskOrchestrator::start(std::string_view sourceSessionId,
                                        std::string_view userRequest) const {
    const auto now = clock_();
    AiTaskSession s;
    s.id = newId_();
    s.sourceSessionId = sourceSessionId;
    s.userRequest = text::jsTrim(userRequest);
    // The key equals the wire name of parsingRequest, the state a new session has by default. A
    // later transition to that state therefore updates this line instead of adding a second one.
    s.progressItems.push_back({"parsing_request", "Understanding your request",
                               AiProgressItemState::running, now, std::nullopt, std::nullopt});
    s.createdAt = now;
    s.updatedAt = now;
    return s;
}

// From parsingRequest to resolvingScope, for example, the "parsing_request" item becomes done and
// a "resolving_scope" item is added with itemState. Returning to an earlier state reuses that
// state's item at its old place.
AiTaskSession AiTaskOrchestrator::transition(AiTaskSession s, AiTaskState state,
                                             std::string message,
                                             AiProgressItemState itemState) const {
    const auto now = clock_();
    const std::string key(taskStateWireName(state));
    closeRunning(s, key, now);
    upsert(s, {key, std::move(message), itemState, now, std::nullopt, std::nullopt});
    s.state = state;
    s.updatedAt = now;
    // Leaving a terminal state clears the completion time, so a session that goes on does not look
    // finished.
    s.completedAt = isTerminal(state) ? std::optional(now) : std::nullopt;
    // An old failure message is dropped as soon as the session moves to another state. For failed
    // it is left as it is, since only fail sets the text.
    if (state != AiTaskState::failed)
        s.failureMessage.reset();
    return s;
}

// Leaves the session's state and the other items alone, so several items can be running at once.
AiTaskSession AiTaskOrchestrator::updateItem(AiTaskSession s, std::string key, std::string message,
                                             AiProgressItemState itemState,
                                             std::optional<std::string> details,
                                             std::optional<AiActivityLine> line) const {
    const auto now = clock_();
    upsert(s, {std::move(key), std::move(message), itemState, now, std::move(details),
               std::move(line)});
    s.updatedAt = now;
    return s;
}

AiTaskSession AiTaskOrchestrator::fail(AiTaskSession s, std::string_view message) const {
    const auto now = clock_();
    const std::string trimmed(text::jsTrim(message));
    // This comes before the upsert, so the steps that were under way end as done and only the new
    // item shows the failure.
    closeRunning(s, {}, now);
    upsert(s,
           {"task_failed", trimmed, AiProgressItemState::failed, now, std::nullopt, std::nullopt});
    s.state = AiTaskState::failed;
    s.failureMessage = trimmed;
    s.completedAt = now;
    s.updatedAt = now;
    return s;
}

AiTaskSession AiTaskOrchestrator::cancel(AiTaskSession s) const {
    const auto now = clock_();
    closeRunning(s, {}, now);
    // The item's state is failed although the session's state is cancelled, and failureMessage is
    // not touched.
    upsert(s, {"cancelled", "Stopped before completion", AiProgressItemState::failed, now,
               std::nullopt, std::nullopt});
    s.state = AiTaskState::cancelled;
    s.completedAt = now;
    s.updatedAt = now;
    return s;
}

AiActivityLineView AiActivityLineView::fromProgressItem(const AiProgressItem& item) {
    AiActivityLineView v;
    v.text = item.message;
    // The view has three states, so pending and waiting items are drawn as done.
    v.state = item.state == AiProgressItemState::running  ? AiActivityLineState::running
              : item.state == AiProgressItemState::failed ? AiActivityLineState::failed
                                                          : AiActivityLineState::done;
    if (item.line) {
        v.tool = item.line->tool;
        v.verb = item.line->verb;
        v.preview = item.line->preview;
        v.error = item.line->error;
        v.notes = item.line->notes;
    }
    return v;
}

}  // namespace kestrova::ai
