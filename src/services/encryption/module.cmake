# Row and media ciphers (OpenSSL, through mc_core), Argon2id (libargon2), and the password, salt
# and derived key kept in the secret store.
set(MODULE_DEPS services_sync_wire services_secure_storage)
target_link_libraries(mc_${id} PUBLIC PkgConfig::ARGON2)
