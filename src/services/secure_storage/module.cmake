# The desktop keyring through libsecret; its failures are the sync engine's exception type.
set(MODULE_DEPS services_sync_wire)
target_link_libraries(mc_${id} PUBLIC PkgConfig::LIBSECRET)
