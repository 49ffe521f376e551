// What the wipe's progress dialog shows for a recovery state: its title, the four working steps
// as a timeline with the mark of each, the texts under it and the buttons it offers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/cloud_sync/engine/local_database_wipe.h"

namespace kestrova::cloud_account {

enum class RecoveryStepMark { pending, active, done, failed };

struct RecoveryStepRow {
    std::string label;
    RecoveryStepMark mark = RecoveryStepMark::pending;
    bool done = false;  // the joining line below it is drawn in the primary colour
};

struct RecoveryDialogView {
    std::string title;
    std::vector<RecoveryStepRow> steps;
    bool busy = false;  // no button, and the dialog refuses to close
    std::optional<std::string> detail;
    std::optional<std::string> error;       // shown selectable, and what "Copy details" copies
    std::optional<std::string> closeLabel;  // "Close" or "Stay here"; none while busy
    bool offersGoHome = false;
};

RecoveryDialogView recoveryDialogView(const cloud_sync::DbRecoveryState& state,
                                      const std::string& title);

}  // namespace kestrova::cloud_account
