# Device identity, the sync import and the sync id service work on the local database.
set(MODULE_DEPS db)
