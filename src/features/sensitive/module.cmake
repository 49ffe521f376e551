# The PIN store and its prompts, the marks, notices and settings page, and the privacy cover: over
# the vault and scope of the notes layer, the secret store and the key-derivation worker.
set(MODULE_DEPS db design notes services_secure_storage services_encryption features_cloud_sync_account)
