// The report of a background sync pass on "kestrova/sync_refresh": method "finished" with
// {"success": flag}. A channel without a handler fails the report, which the caller swallows.
#pragma once

#include "core/async/task.h"
#include "engine/method_channel.h"

namespace kestrova::app {

Task<void> reportSyncRefreshOnChannel(bool success);

// The same on a given messenger (tests).
Task<void> reportSyncRefresh(engine::Messenger& messenger, bool success);

}  // namespace kestrova::app
