# The desktop notification client: its interface, the in-memory fake and the libnotify client
# with our own pending table (the desktop service only shows, it cannot schedule).
set(MODULE_DEPS)
target_link_libraries(mc_${id} PUBLIC PkgConfig::LIBNOTIFY)
