set(MODULE_DEPS kestro_llama)
