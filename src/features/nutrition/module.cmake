# The food table ships gzip-compressed.
target_link_libraries(mc_${id} PUBLIC PkgConfig::ZLIB)
