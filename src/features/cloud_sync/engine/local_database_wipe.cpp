/*
 * Publishes the steps of a recovery and runs the wipe that goes through them. Each change of state
 * builds a whole new DbRecoveryState and passes through publish, so no field of an earlier step
 * lingers. The wipe renames the media folders, has the database replaced, and only then deletes
 * what it renamed; an exception on the way is held until the folders are put back, the failure is
 * published and the watcher resumed.
 */
#include "features/cloud_sync/engine/local_database_wipe.h"

#include "core/platform/app_directories.h"

#include "core/log/debug_log.h"
#include "core/platform/stack_trace.h"
#include "core/time/date_time.h"

namespace kestrova::cloud_sync {

std::optional<int> DbRecoveryState::stepIndex() const {
    switch (phase) {
        case DbRecoveryPhase::closing:
            return 0;
        case DbRecoveryPhase::deletingStorage:
            return 1;
        case DbRecoveryPhase::verifying:
            return 2;
        case DbRecoveryPhase::reopening:
            return 3;
        // A failed state has no step of its own here; the step it stopped in is kept in
        // failedStepIndex.
        default:
            return std::nullopt;
    }
}

std::string standardRecoveryMessage(DbRecoveryPhase phase) {
    switch (phase) {
        case DbRecoveryPhase::idle:
            return "";
        case DbRecoveryPhase::closing:
            return "Closing the database";
        case DbRecoveryPhase::deletingStorage:
            return "Deleting local storage";
        case DbRecoveryPhase::verifying:
            return "Verifying storage is clear";
        case DbRecoveryPhase::reopening:
            return "Reopening a fresh database";
        case DbRecoveryPhase::resyncing:
            return "Re-syncing from the cloud";
        case DbRecoveryPhase::success:
            return "Recovery complete";
        case DbRecoveryPhase::failed:
            return "Recovery failed";
    }
    // Reached only by a value outside the enumerators; without a default label, a compiler that
    // checks enum switches can point out a phase added later.
    return "";
}

// Stores the state before telling anyone, so build() hands the latest one to a provider mounted
// afterwards. The listener gets a reference to state_ itself: a listener that publishes again
// changes the object it is reading.
void DbRecoveryNotifier::publish(DbRecoveryState next) {
    state_ = std::move(next);
    if (mounted()) {
        setState(state_);
    }
    if (listener_) {
        listener_(state_);
    }
}

void DbRecoveryNotifier::reset() {
    publish(DbRecoveryState{});
}

void DbRecoveryNotifier::setPhase(DbRecoveryPhase phase, std::optional<std::string> detail) {
    publish({phase, standardRecoveryMessage(phase), std::move(detail), std::nullopt, std::nullopt});
}

void DbRecoveryNotifier::succeed(std::string message, std::optional<std::string> detail) {
    publish({DbRecoveryPhase::success, std::move(message), std::move(detail), std::nullopt,
             std::nullopt});
}

void DbRecoveryNotifier::fail(std::string error, std::string message) {
    // A caller's failure over one the wipe already reported keeps the step the wipe stopped in.
    const std::optional<int> step =
        state_.phase == DbRecoveryPhase::failed ? state_.failedStepIndex : state_.stepIndex();
    // The step is worked out before this call because publish overwrites state_. Failing in
    // deletingStorage stores 1; a second fail finds the phase failed and carries that 1 over.
    publish({DbRecoveryPhase::failed, std::move(message), std::nullopt, std::move(error), step});
}

const std::vector<std::string>& LocalDatabaseWipeService::mediaFolders() {
    static const std::vector<std::string> folders = {"media_assets", "media_images", "media"};
    return folders;
}

Task<void> LocalDatabaseWipeService::wipe() {
    deps_.watcher->pause();
    DbRecoveryNotifier& recovery = *deps_.recovery;
    recovery.reset();
    recovery.setPhase(DbRecoveryPhase::closing);
    // Aside, not deleted: the notes that point at these files still exist until the database
    // is gone.
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> aside;
    const std::string stamp = std::to_string(DateTime::nowUtc().epochMicros);
    std::exception_ptr failure;
    std::string trace;
    try {
        for (const std::string& name : mediaFolders()) {
            const auto folder = deps_.applicationSupport / name;
            if (std::filesystem::exists(folder)) {
                // The new name stays in the same parent folder, for example
                // media.wiping-1700000000000000, and one stamp serves the whole wipe.
                const auto moved = deps_.applicationSupport / (name + ".wiping-" + stamp);
                std::filesystem::rename(folder, moved);
                // Noted only after the rename succeeded: if the second folder cannot be moved, the
                // catch path puts back just the first.
                aside.emplace_back(folder, moved);
            }
        }
        deps_.removeExportLeftovers();
        recovery.setPhase(DbRecoveryPhase::deletingStorage, "Removing the local database file");
        auto reopening = deps_.reopenFresh();
        co_await std::move(reopening);
        recovery.setPhase(DbRecoveryPhase::reopening);
        for (const auto& [original, moved] : aside) {
            // With an error code remove_all does not throw on a file it cannot delete; a throw
            // would turn a wipe whose database is already replaced into a failed one.
            std::error_code ignored;
            std::filesystem::remove_all(moved, ignored);
        }
        if (deps_.removeUnsavedNoteCopies) {
            removeNoteCopyFolders(deps_.applicationSupport);
        }
        deps_.forgetEditorWorkspace();
        recovery.succeed("Local data cleared");
    } catch (...) {
        failure = std::current_exception();
        // The wipe's own frames: the dialog's "Copy details" hands them on with the error.
        trace = captureStackTrace().text();
    }
    if (failure) {
        for (const auto& [original, moved] : aside) {
            std::error_code ignored;
            // A folder that exists again under its original name is not replaced; its renamed copy
            // then stays beside it.
            if (!std::filesystem::exists(original)) {
                std::filesystem::rename(moved, original, ignored);
            }
        }
        recovery.fail(describeError(failure) + "\n\n" + trace, "Clearing local data failed");
    }
    // Comes before the rethrow, which would otherwise leave this call's pause in place.
    deps_.watcher->resume();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace kestrova::cloud_sync
