// The size check every attachment passes before it is accepted: a file too large for cloud sync
// is refused with a short explanation while sync is on; with sync off it stays on this computer
// and is accepted.
#pragma once

#include <gtkmm/widget.h>

#include <cstdint>

#include "core/async/task.h"

namespace kestrova::app {

inline constexpr const char* kFileTooLargeTitle = "File Too Large";
inline constexpr const char* kFileTooLargeMessage =
    "this file won't be synced, it's too large for your current plan";

// Whether a file of `bytes` may be attached. `asking` is the view that asks: when it has left the
// screen a too-large file is refused without a dialog. The view must outlive the wait.
Task<bool> confirmSyncFileSize(Gtk::Widget& asking, std::int64_t bytes, bool cloudSyncOn);

}  // namespace kestrova::app
