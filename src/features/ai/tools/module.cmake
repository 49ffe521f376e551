# Exact fractions need arbitrary-precision integers.
target_link_libraries(mc_${id} PUBLIC PkgConfig::GMPXX)
