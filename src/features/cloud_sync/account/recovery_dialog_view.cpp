/*
 * Maps a wipe's recovery state to a plain view value: one title, four step rows, the optional
 * texts and the buttons. Everything is derived afresh from the arguments, so nothing is remembered
 * between calls. The number of completed steps is settled first, and the loop then marks each row
 * by comparing its index with it.
 */
#include "features/cloud_sync/account/recovery_dialog_view.h"

namespace kestrova::cloud_account {

using cloud_sync::DbRecoveryPhase;

RecoveryDialogView recoveryDialogView(const cloud_sync::DbRecoveryState& state,
                                      const std::string& title) {
    RecoveryDialogView view;
    const bool failed = state.phase == DbRecoveryPhase::failed;
    const bool success = state.phase == DbRecoveryPhase::success;
    view.busy = !failed && !success && state.phase != DbRecoveryPhase::idle;
    if (failed) {
        view.title = "Something went wrong";
    } else if (success) {
        view.title = state.message.empty() ? title : state.message;
    } else {
        view.title = title;
    }
    // The wipe never enters "verifying"; the timeline still lists it, done on success.
    int completed = 0;
    if (success) {
        completed = 4;
    } else if (failed && state.failedStepIndex) {
        // A failure at index 2 gives two completed rows: 0 and 1 are done, 2 gets the failed mark
        // and 3 stays pending.
        completed = *state.failedStepIndex;
    } else if (const auto step = state.stepIndex()) {
        completed = *step;
    }
    const DbRecoveryPhase working[] = {DbRecoveryPhase::closing, DbRecoveryPhase::deletingStorage,
                                       DbRecoveryPhase::verifying, DbRecoveryPhase::reopening};
    for (int i = 0; i < 4; ++i) {
        RecoveryStepRow row{cloud_sync::standardRecoveryMessage(working[i])};
        row.done = i < completed;
        // The failed and active marks are tested before the done one. An empty optional does not
        // equal i, so a state without an index marks no row this way.
        if (failed && state.failedStepIndex == i) {
            row.mark = RecoveryStepMark::failed;
        } else if (view.busy && state.stepIndex() == i) {
            row.mark = RecoveryStepMark::active;
        } else if (row.done) {
            row.mark = RecoveryStepMark::done;
        }
        view.steps.push_back(std::move(row));
    }
    view.detail = state.detail;
    if (failed && state.error) {
        view.error = state.error;
    }
    if (!view.busy) {
        view.closeLabel = success ? "Stay here" : "Close";
    }
    view.offersGoHome = success;
    return view;
}

}  // namespace kestrova::cloud_account
