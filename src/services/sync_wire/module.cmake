# The synced row in its two wire forms and the sync engine's failure types: the lowest layer the
# backend client, the ciphers, the secret store and the sync features all share.
set(MODULE_DEPS)
