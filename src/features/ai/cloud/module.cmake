# Cloud chat models through the hosted backend's relay: the relay protocol and attempt loop, the
# bridge and its tool-loop driver, checkpoints, reply verification, the AI account state,
# billing receipts and their views.
set(MODULE_DEPS features_ai_runtime features_ai_harness services_backend db)
