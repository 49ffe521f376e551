# The data hub of the settings: the notes export (libzip), the database health check on its own
# read-only connection, the usage figures, and their screens (ui/) over the cloud account's flows.
set(MODULE_DEPS db document notes features_cloud_sync features_cloud_sync_account design)
target_link_libraries(mc_${id} PUBLIC PkgConfig::LIBZIP PkgConfig::ZLIB)
