# Cloud chat models through the hosted backend's relay: the relay protocol and attempt loop, the
# bridge and its tool-loop driver, checkpoints, reply verification, the AI account state,
# billing receipts and their views.
set(MODULE_DEPS features_ai_runtime features_ai_harness services_backend db design)
# The legal pages the consent notice links to: build settings (empty: the link is not offered),
# overridden by the environment variables of the same names.
set(KESTROVA_CLOUD_AI_DATA_URL "" CACHE STRING "Address of the cloud AI data-processing page")
set(KESTROVA_PRIVACY_URL "" CACHE STRING "Address of the privacy policy page")
target_compile_definitions(mc_${id} PRIVATE
  KESTROVA_CLOUD_AI_DATA_URL_DEFAULT="${KESTROVA_CLOUD_AI_DATA_URL}"
  KESTROVA_PRIVACY_URL_DEFAULT="${KESTROVA_PRIVACY_URL}")
