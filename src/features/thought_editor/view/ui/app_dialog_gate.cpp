/*
 * Holds one process-wide flag that tryOpen claims and close frees; nothing is counted, so one
 * close frees it whoever claimed it.
 */
#include "features/thought_editor/view/ui/app_dialog_gate.h"

namespace kestrova::thought_editor::view {
namespace {

// Main thread only, like every widget.
bool& openFlag() {
    static bool open = false;
    return open;
}

}  // namespace

bool AppDialogGate::tryOpen() {
    if (openFlag()) {
        return false;
    }
    openFlag() = true;
    return true;
}

void AppDialogGate::close() {
    openFlag() = false;
}

bool AppDialogGate::isOpen() {
    return openFlag();
}

}  // namespace kestrova::thought_editor::view
