# Where the icons and backdrops live: KESTROVA_ASSET_DIR at run time, else the source tree's.
target_compile_definitions(mc_design PRIVATE KESTROVA_DESIGN_ASSET_DIR="${CMAKE_SOURCE_DIR}/assets")
