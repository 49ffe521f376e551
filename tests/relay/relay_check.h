/* Minimal check helpers and a recording receiver shared by the relay's C test programs. */
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "relay.h"

static int check_passed;
static int check_failed;

#define CHECK(cond)                                                                  \
    do {                                                                             \
        if (cond) {                                                                  \
            ++check_passed;                                                          \
        } else {                                                                     \
            ++check_failed;                                                          \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
        }                                                                            \
    } while (0)

/* Prints the running totals under a case name; each program calls it once per case. */
static inline void check_case_done(const char* name) {
    static int passed_before, failed_before;
    printf("%s: %d passed, %d failed\n", name, check_passed - passed_before,
           check_failed - failed_before);
    passed_before = check_passed;
    failed_before = check_failed;
}

static inline int check_finish(const char* program) {
    printf("%s: %d passed, %d failed\n", program, check_passed, check_failed);
    return check_failed == 0 ? 0 : 1;
}

/* What the receiver saw on its most recent call; the copies stay owned here until reset. */
struct received {
    int calls;
    void* user_data;
    char* text;
    char* error;
    uint8_t is_final;
};

static inline void received_reset(struct received* r) {
    chunk_relay_free_string(r->text);
    chunk_relay_free_string(r->error);
    memset(r, 0, sizeof *r);
}

/* user_data is the struct received itself. */
static inline void record_receiver(void* user_data, char* text, uint8_t is_final, char* error) {
    struct received* r = user_data;
    chunk_relay_free_string(r->text);
    chunk_relay_free_string(r->error);
    r->calls++;
    r->user_data = user_data;
    r->text = text;
    r->error = error;
    r->is_final = is_final;
}

static inline int same_text(const char* a, const char* b) {
    return (a == NULL && b == NULL) || (a != NULL && b != NULL && strcmp(a, b) == 0);
}
