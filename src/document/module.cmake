# The note document and its stored body forms: pasted HTML is read with gumbo; nothing else
# beyond mc_core, so every layer above (notes, the editor, AI) can read and write bodies.
set(MODULE_DEPS)
target_link_libraries(mc_${id} PUBLIC PkgConfig::GUMBO)
