/* Stand-in for the runtime library that offers the chunk accessors. Tests load it (or not) with
 * global visibility to choose which callback shape the relay picks. */
#include "stub_chunk.h"

__attribute__((visibility("default"))) const char* litert_lm_stream_chunk_get_text(
    const void* chunk) {
    return ((const struct stub_chunk*)chunk)->text;
}

__attribute__((visibility("default"))) const char* litert_lm_stream_chunk_get_error(
    const void* chunk) {
    return ((const struct stub_chunk*)chunk)->error;
}

__attribute__((visibility("default"))) bool litert_lm_stream_chunk_is_final(const void* chunk) {
    return ((const struct stub_chunk*)chunk)->is_final;
}
