# Device identity reads the sync bookkeeping row of the local database.
set(MODULE_DEPS db)
