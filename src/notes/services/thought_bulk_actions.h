// The bulk actions of the home screen's multi-selection (pin, unpin, archive, delete), the two
// processing-pane holders and the drag payloads. Pin, unpin and archive write the selection note
// by note: a note that fails is skipped and left out of the toast's count, and Undo puts back
// exactly the notes the action changed; they report in one toast and never throw. The
// screen is reached through BulkActionHost, so the logic runs without a display.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::notes {

struct BulkToast {
    std::string message{};
    bool isError = false;
    std::string icon{};  // "push_pin", "push_pin_outlined", "archive_outlined", "delete_outline"
    std::optional<std::string> actionLabel{};
    // Uses the repository and the host given to the action: both must outlive the toast.
    std::function<Task<void>()> onAction{};
    std::chrono::milliseconds duration = std::chrono::seconds(4);
};

class BulkActionHost {
  public:
    virtual ~BulkActionHost() = default;
    // False once the root navigator is gone: toasts are skipped, work already done stays.
    virtual bool canShowToasts() = 0;
    virtual void showToast(BulkToast toast) = 0;
    // nullopt when the dialog was closed without an answer (counts as no).
    virtual Task<std::optional<bool>> confirm(std::string title, std::string text) = 0;
    virtual void removeFromSelection(const std::vector<std::int64_t>& ids) = 0;
    virtual void markPendingArchiveExit(std::int64_t id, bool pending) = 0;
};

// "1 note", "n notes".
std::string noteCountLabel(std::size_t count);

Task<void> bulkSetPinned(ThoughtsRepository& repository, BulkActionHost& host,
                         std::vector<std::int64_t> ids, bool pinned);
Task<void> bulkArchive(ThoughtsRepository& repository, BulkActionHost& host,
                       std::vector<std::int64_t> ids);
// Undo writes back every row the delete changed (an insight's sources, a source's insight and
// citation numbers), not only the deleted flag, and says "Delete undone" only when all came back.
Task<void> bulkDelete(ThoughtsRepository& repository, BulkActionHost& host,
                      std::vector<std::int64_t> ids);

struct ThoughtDragPayload {
    std::int64_t thoughtId = 0;
    std::optional<std::int64_t> riverId;
    bool isInsight = false;
    std::optional<std::int64_t> insightId;
};
struct RiverDragPayload {
    std::int64_t riverId = 0;
};

// A folder takes a note that is not already in it.
bool riverAcceptsThought(std::int64_t riverId, const ThoughtDragPayload& payload);
// A note takes another plain note (to build an insight) when neither side is an insight's part
// and the target is live.
bool thoughtAcceptsThought(const db::Thought& target, const ThoughtDragPayload& payload);

// The processing pane of one note (its id) and the request for the selection's pane.
struct ProcessingState {
    std::optional<std::int64_t> processingThoughtId;
    bool multiProcessingRequested = false;
};

}  // namespace kestrova::notes
