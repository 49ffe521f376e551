// Whether a synced file may be fetched now: the key for synced files, or the reason why not.
// A file the user opens is fetched whatever the download policy and the terms gate say; only the
// switch, a confirmed sign-in and a usable encryption password are needed.
#pragma once

#include <optional>
#include <string>

#include "core/async/task.h"
#include "features/cloud_sync/media/media_download_coordinator.h"
#include "services/encryption/aes_gcm.h"

namespace kestrova::services {
class EncryptionPasswordService;
}

namespace kestrova::cloud_account {

class CloudAccount;

// The key, or the message of a refusal (the coordinator's own value).
using MediaDownloadAccess = cloud_sync::MediaDownloadAccess;

// Failures other than a missing or unusable password pass on to the caller.
Task<MediaDownloadAccess> mediaDownloadAccess(const CloudAccount& account,
                                              services::EncryptionPasswordService& passwords);

}  // namespace kestrova::cloud_account
