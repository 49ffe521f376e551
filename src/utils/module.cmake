# Small shared helpers without GTK (addresses, size limits, legal links, typed times).
set(MODULE_DEPS)
