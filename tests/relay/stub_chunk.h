/* The chunk object of the stand-in streaming runtime used by the relay tests. */
#pragma once

#include <stdbool.h>

struct stub_chunk {
    const char* text;
    const char* error;
    bool is_final;
};
