# The settings area: the settings row's repository, the device preference controllers, custom
# themes and the settings pages (shell, general, editor, search, legal, theme).
set(MODULE_DEPS db design document utils features_cloud_sync features_ai_embeddings
  features_ai_retrieval features_festive)

# The "Open-source licenses" notice, made at build time from the Debian copyright files of the
# packages the app links (scripts/open-source-notices names them).
set(_osl ${KESTROVA_BUNDLE_DIR}/assets/legal/OPEN-SOURCE-LICENSES.txt)
add_custom_command(OUTPUT ${_osl}
  COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/open-source-notices ${_osl}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/open-source-notices
  COMMENT "Writing the open-source licence notice" VERBATIM)
add_custom_target(open_source_notices DEPENDS ${_osl})
add_dependencies(mc_${id} open_source_notices)
