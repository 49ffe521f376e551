# Hybrid note search, the chunked retrieval index, its source sync and status.
set(MODULE_DEPS db)
