# The entry point runs the on-device model self-test before the UI starts.
set(MODULE_DEPS kestro_llama)
