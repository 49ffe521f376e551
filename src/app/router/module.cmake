# The drop router speaks the platform's drag-and-drop value types (engine/include, header-only and
# free of GTK), so the headless library sees those headers and nothing else of the engine.
set(MODULE_DEPS design)
target_include_directories(mc_app_router PUBLIC ${CMAKE_SOURCE_DIR}/engine/include)
