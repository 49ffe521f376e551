# The sync engine (passes, export, upload, cursors, tombstones), device identity, the sync import
# and the sync id service: over the local database, the row cipher and the backend client.
set(MODULE_DEPS db services_sync_wire services_encryption services_backend
  features_notifications features_festive)
