# The cloud account: session and signed-in state, the sign-in flows, the terms gate, the sync
# switch, sign-out and account deletion, and their screens and dialogs (widgets/).
set(MODULE_DEPS db features_cloud_sync services_backend services_encryption
    services_secure_storage design)
