set(MODULE_DEPS db features_sensitive)
