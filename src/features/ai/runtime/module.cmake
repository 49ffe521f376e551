# The reply interface every runtime answers through, the on-device scheduler, runtime selection,
# the model catalogue and model file verification.
set(MODULE_DEPS features_ai_harness kestro_llama services_backend)

# The digests and the hub address are build settings: the digest file is read at configure time.
file(STRINGS ${CMAKE_SOURCE_DIR}/assets/models/model-digests.txt _kestrova_digest_lines
  REGEX "^[0-9a-f]+  [^ ]+$")
string(JOIN "|" _kestrova_digests ${_kestrova_digest_lines})
set(KESTROVA_MODEL_HUB_URL "https://huggingface.co" CACHE STRING "Public model hub address")
target_compile_definitions(mc_${id} PRIVATE KESTROVA_MODEL_DIGESTS="${_kestrova_digests}"
  KESTROVA_DEFAULT_MODEL_HUB_URL="${KESTROVA_MODEL_HUB_URL}")
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/assets/models/model-digests.txt)
