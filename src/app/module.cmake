# The entry point runs the on-device model self-test before the UI starts, then installs the theme.
set(MODULE_DEPS kestro_llama design)
