/* Allocation failures inside the relay. The program replaces malloc and free with thin wrappers
 * around glibc's allocator so that chosen allocations fail and frees can be watched; the relay's
 * calls resolve to them through normal symbol interposition. Not built with ASan, which owns
 * malloc itself. */
#include "relay_check.h"

/* glibc's own allocator entry points, which stay reachable when malloc is replaced. */
extern void* __libc_malloc(size_t size); /* NOLINT(bugprone-reserved-identifier) */
extern void __libc_free(void* ptr);      /* NOLINT(bugprone-reserved-identifier) */

/* Counted only while armed, so that unrelated allocations (stdio buffers) never fail. */
static _Thread_local int armed;
static _Thread_local int calls;
static _Thread_local int fail_on;
static void* volatile watched;
static volatile int watched_freed;

void* malloc(size_t size) {
    if (armed && ++calls == fail_on) {
        return NULL;
    }
    return __libc_malloc(size);
}

void free(void* ptr) {
    if (ptr != NULL && ptr == watched) {
        watched_freed = 1;
    }
    __libc_free(ptr);
}

static void arm(int nth) {
    calls = 0;
    fail_on = nth;
    armed = 1;
}

static void disarm(void) {
    armed = 0;
}

static void record_allocation_fails(void) {
    chunk_relay_trampoline slot = (chunk_relay_trampoline)record_receiver; /* stale value */
    struct received seen = {0};
    arm(1);
    void* record = chunk_relay_create(record_receiver, &seen, &slot);
    disarm();
    CHECK(record == NULL);
    CHECK(slot == NULL);
    check_case_done("record allocation fails");
}

/* fail_on: 1 = text copy, 2 = error copy. */
static void copy_allocation_fails(int fail_on_copy, const char* want_text, const char* want_error) {
    struct received seen = {0};
    chunk_relay_trampoline slot = NULL;
    void* record = chunk_relay_create(record_receiver, &seen, &slot);
    CHECK(record != NULL && slot != NULL);
    chunk_relay_stream_callback cb = (chunk_relay_stream_callback)slot;

    cb(record, "first", false, NULL); /* the stream starts normally */
    CHECK(same_text(seen.text, "first"));

    watched = record;
    watched_freed = 0;
    arm(fail_on_copy);
    cb(record, "text", true, "error");
    disarm();
    CHECK(seen.calls == 2);
    CHECK(same_text(seen.text, want_text));
    CHECK(same_text(seen.error, want_error));
    CHECK(seen.is_final == 1);
    CHECK(watched_freed == 1); /* the final chunk still releases the record */
    watched = NULL;
    received_reset(&seen);
}

static void record_freed_after_final_only(void) {
    struct received seen = {0};
    chunk_relay_trampoline slot = NULL;
    void* record = chunk_relay_create(record_receiver, &seen, &slot);
    chunk_relay_stream_callback cb = (chunk_relay_stream_callback)slot;
    watched = record;
    watched_freed = 0;
    cb(record, NULL, false, "transient failure");
    CHECK(watched_freed == 0);
    cb(record, "done", true, NULL);
    CHECK(watched_freed == 1);
    watched = NULL;
    received_reset(&seen);
    check_case_done("record freed after the final chunk only");
}

int main(void) {
    /* The first create probes the process; get that (and its allocations) out of the way. */
    struct received warm = {0};
    chunk_relay_trampoline slot = NULL;
    void* record = chunk_relay_create(record_receiver, &warm, &slot);
    ((chunk_relay_stream_callback)slot)(record, NULL, true, NULL);
    received_reset(&warm);

    record_allocation_fails();
    copy_allocation_fails(1, NULL, "error");
    copy_allocation_fails(2, "text", NULL);
    check_case_done("copy allocation fails");
    record_freed_after_final_only();
    return check_finish("relay_alloc");
}
