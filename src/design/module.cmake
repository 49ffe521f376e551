# Where the icons and backdrops live: KESTROVA_ASSET_DIR at run time, else the source tree's.
# Only the icon loader is given the source tree's asset folder, so the rest of the module compiles
# the same in every clone (and reuses the shared compiler cache).
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/icons/app_icon.cpp PROPERTIES
  COMPILE_DEFINITIONS KESTROVA_DESIGN_ASSET_DIR="${CMAKE_SOURCE_DIR}/assets")
