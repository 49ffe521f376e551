set(MODULE_DEPS design)
