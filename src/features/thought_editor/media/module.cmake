# Media of notes: the local media store, MIME and kind tables, media block rules, image probing
# (gdk-pixbuf, capped), audio playback (GStreamer) and the insertion pipeline; ui/ holds the
# block widgets and pickers.
set(MODULE_DEPS document notes)
target_link_libraries(mc_${id} PUBLIC PkgConfig::GDKPIXBUF PkgConfig::GSTPLAYER PkgConfig::LIBZIP
                      PkgConfig::POPPLER)
