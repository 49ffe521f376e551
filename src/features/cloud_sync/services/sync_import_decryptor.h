// The row decryption the sync import runs its batches through: the row cipher on a worker
// thread of its own, its failures turned into the import's form.
#pragma once

#include "features/cloud_sync/services/sync_import_service.h"

namespace kestrova::cloud_sync {

RowDecryptor syncImportDecryptor();

}  // namespace kestrova::cloud_sync
