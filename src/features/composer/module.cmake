# The home capture box: the composer view, image notes and voice notes over the capture session
# of the home screen. The platform recorder and picker types are header-only engine interfaces.
set(MODULE_DEPS design features_festive features_home_screen features_notifications document notes)
target_include_directories(mc_${id} PUBLIC ${CMAKE_SOURCE_DIR}/engine/include)
