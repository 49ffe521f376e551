# Pasted HTML is read with gumbo; nothing else beyond mc_core.
set(MODULE_DEPS)
target_link_libraries(mc_${id} PUBLIC PkgConfig::GUMBO)
