# The desktop keyring through libsecret; its failures are the sync engine's exception type.
set(MODULE_DEPS features_cloud_sync)
target_link_libraries(mc_${id} PUBLIC PkgConfig::LIBSECRET)
