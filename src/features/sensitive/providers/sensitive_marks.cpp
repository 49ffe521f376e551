/*
 * Decides whether an item carries the mark, going from the access state to the row's own flag and
 * then to the scope, and stopping at the first that settles it.
 */
#include "features/sensitive/providers/sensitive_marks.h"

#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::sensitive {

bool sensitiveNotesShown(Ref& ref) {
    return !ref.watch(sensitiveAccessProvider).isHidden();
}

bool sensitiveMarkVisibleForThought(Ref& ref, bool flagged, std::optional<std::int64_t> riverId,
                                    std::int64_t thoughtId) {
    if (!sensitiveNotesShown(ref)) {
        return false;
    }
    if (flagged) {
        return true;
    }
    // Reached only by unflagged rows while sensitive notes are shown. A thought counts through its
    // own id or through its river's; without a river id only its own is looked up.
    const AsyncValue<SensitiveScope> scope = ref.watch(sensitiveScopeProvider);
    const SensitiveScope* value = scope.valueOrNull();
    return value != nullptr && (value->thoughtIds.contains(thoughtId) ||
                                (riverId && value->riverIds.contains(*riverId)));
}

bool sensitiveMarkVisibleForRiver(Ref& ref, bool flagged, std::int64_t riverId) {
    if (!sensitiveNotesShown(ref)) {
        return false;
    }
    if (flagged) {
        return true;
    }
    const AsyncValue<SensitiveScope> scope = ref.watch(sensitiveScopeProvider);
    const SensitiveScope* value = scope.valueOrNull();
    return value != nullptr && value->riverIds.contains(riverId);
}

}  // namespace kestrova::sensitive
