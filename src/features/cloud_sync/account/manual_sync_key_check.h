// Whether an encryption password opens the account's cloud data: the newest live row of the
// account decrypts with its key, or the account holds no data yet (any password is accepted).
#pragma once

#include "core/async/task.h"
#include "features/cloud_sync/models/sync_enums.h"
#include "services/encryption/aes_gcm.h"

namespace kestrova::backend {
class SupabaseSyncService;
}

namespace kestrova::cloud_account {

// Failures of the lookup pass on (an expired session as SessionExpiredException).
Task<cloud_sync::CloudKeyCheck> checkKeyAgainstCloud(backend::SupabaseSyncService& gateway,
                                                     services::Bytes key);

}  // namespace kestrova::cloud_account
