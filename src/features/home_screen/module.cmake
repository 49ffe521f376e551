set(MODULE_DEPS db design features_sensitive)
