# The hosted-backend client over libsoup-3.0. The session lives in the secret store; the salt
# row implements the encryption module's gateway.
set(MODULE_DEPS services_sync_wire services_secure_storage services_encryption)
target_link_libraries(mc_${id} PUBLIC PkgConfig::SOUP)
# Build settings for the backend address and public client key (empty: no backend unless the
# environment names one). No key is built in by default.
set(KESTROVA_BACKEND_URL "" CACHE STRING "Base address of the hosted backend")
set(KESTROVA_BACKEND_KEY "" CACHE STRING "Public client key of the hosted backend")
target_compile_definitions(mc_${id} PRIVATE
  KESTROVA_BACKEND_URL_DEFAULT="${KESTROVA_BACKEND_URL}"
  KESTROVA_BACKEND_KEY_DEFAULT="${KESTROVA_BACKEND_KEY}")
