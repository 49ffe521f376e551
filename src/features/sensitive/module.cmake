set(MODULE_DEPS db)
