/* The runtime's chunk accessors are loaded with global visibility before the first stream: every
 * stream uses the chunk-object trampoline. */
#include <pthread.h>

#include "relay_check.h"
#include "stub_chunk.h"

/* Sizes the arrays and the barrier alike; a barrier count above the number of threads would leave
   them all waiting forever. */
enum { kThreads = 8 };

/* One per thread. Each thread writes only its own entry and the main thread reads them after the
   joins, so no lock is needed. */
struct racer {
    pthread_barrier_t* start;
    struct received seen;
    void* record;
    chunk_relay_trampoline trampoline;
};

static void* race_create(void* arg) {
    struct racer* r = arg;
    /* Holds every thread until the last one arrives, so the creates start as close together as
       possible and overlap inside the probe. */
    pthread_barrier_wait(r->start);
    r->record = chunk_relay_create(record_receiver, &r->seen, &r->trampoline);
    return NULL;
}

/* Runs first in the process: the racing creates are the ones that trigger the probe. */
static void concurrent_first_creates_share_the_probe(void) {
    pthread_barrier_t start;
    pthread_barrier_init(&start, NULL, kThreads);
    struct racer racers[kThreads];
    pthread_t threads[kThreads];
    /* The receiver frees the previous text and error on each call, so those pointers must start
       out NULL rather than as stack garbage. */
    memset(racers, 0, sizeof racers);
    for (int i = 0; i < kThreads; ++i) {
        racers[i].start = &start;
        pthread_create(&threads[i], NULL, race_create, &racers[i]);
    }
    /* Joining makes the threads' writes visible here, and means no thread is still inside the
       barrier when it is destroyed. */
    for (int i = 0; i < kThreads; ++i) {
        pthread_join(threads[i], NULL);
    }
    pthread_barrier_destroy(&start);

    for (int i = 0; i < kThreads; ++i) {
        CHECK(racers[i].record != NULL);
        CHECK(racers[i].trampoline != NULL);
        /* Equal pointers show that every racer got the same answer from the probe; a thread that
           saw a half-finished probe could have been given the other shape. */
        CHECK(racers[i].trampoline == racers[0].trampoline);
        /* Each one reads chunks through the accessors; the final chunk frees its record. */
        struct stub_chunk last = {"bye", NULL, true};
        ((chunk_relay_stream_callback_v15)racers[i].trampoline)(racers[i].record, &last);
        CHECK(racers[i].seen.calls == 1);
        CHECK(same_text(racers[i].seen.text, "bye"));
        CHECK(racers[i].seen.is_final == 1);
        received_reset(&racers[i].seen);
    }
    check_case_done("concurrent first creates");
}

/* The cast holds only because main loaded the accessors before any stream was created. */
static chunk_relay_stream_callback_v15 start_stream(struct received* seen, void** record) {
    chunk_relay_trampoline slot = NULL;
    *record = chunk_relay_create(record_receiver, seen, &slot);
    CHECK(*record != NULL);
    return (chunk_relay_stream_callback_v15)slot;
}

static void empty_error_becomes_null(void) {
    struct received seen = {0};
    void* record;
    chunk_relay_stream_callback_v15 cb = start_stream(&seen, &record);

    /* Text and an empty error in one chunk: the text comes through and the error turns into NULL,
       where the older callback shape would deliver an empty copy. */
    struct stub_chunk piece = {"hello", "", false};
    cb(record, &piece);
    CHECK(seen.calls == 1);
    CHECK(seen.user_data == &seen);
    CHECK(same_text(seen.text, "hello"));
    CHECK(seen.error == NULL);
    CHECK(seen.is_final == 0);

    struct stub_chunk last = {NULL, NULL, true};
    cb(record, &last);
    CHECK(seen.calls == 2);
    CHECK(seen.text == NULL && seen.error == NULL && seen.is_final == 1);
    received_reset(&seen);
    check_case_done("empty error becomes NULL");
}

static void copies_outlive_the_chunk(void) {
    struct received seen = {0};
    void* record;
    chunk_relay_stream_callback_v15 cb = start_stream(&seen, &record);

    /* Arrays, not literals, because the test overwrites them below. */
    char text[] = "transient";
    char error[] = "oops";
    struct stub_chunk piece = {text, error, false};
    cb(record, &piece);
    /* The runtime reuses its buffers once the callback returns. */
    memset(text, 'x', sizeof text - 1);
    /* Terminators are kept, so a relay that stored the pointers would show "yyyy" in place of
       "oops" and fail the comparison cleanly. */
    memset(error, 'y', sizeof error - 1);
    CHECK(same_text(seen.text, "transient"));
    CHECK(same_text(seen.error, "oops"));
    CHECK(seen.text != text && seen.error != error);

    struct stub_chunk last = {"", NULL, true};
    cb(record, &last);
    /* The receiver has by now released the first copies, so this reads the second call's text.
       Empty text stays empty, unlike an empty error. */
    CHECK(same_text(seen.text, "")); /* empty text is still a copy */
    received_reset(&seen);
    check_case_done("copies outlive the chunk");
}

static void error_without_final_keeps_the_record(void) {
    struct received seen = {0};
    void* record;
    chunk_relay_stream_callback_v15 cb = start_stream(&seen, &record);

    /* An error alone does not end the stream; the is_final flag decides when the record goes. */
    struct stub_chunk failure = {NULL, "CANCELLED by user", false};
    cb(record, &failure);
    CHECK(seen.calls == 1);
    CHECK(seen.text == NULL);
    CHECK(same_text(seen.error, "CANCELLED by user"));
    CHECK(seen.is_final == 0);

    /* Still alive: the final chunk is delivered through the same record, then frees it. */
    struct stub_chunk last = {"tail", NULL, true};
    cb(record, &last);
    CHECK(seen.calls == 2);
    CHECK(same_text(seen.text, "tail"));
    /* The earlier error must not stick to the record and come back with the next chunk. */
    CHECK(seen.error == NULL);
    CHECK(seen.is_final == 1);
    received_reset(&seen);
    check_case_done("error without final keeps the record");
}

static void text_and_final_in_one_chunk(void) {
    struct received seen = {0};
    void* record;
    chunk_relay_stream_callback_v15 cb = start_stream(&seen, &record);

    struct stub_chunk only = {"whole answer", NULL, true};
    cb(record, &only); /* the record is freed here; the leak checker watches the SAN build */
    CHECK(seen.calls == 1);
    CHECK(same_text(seen.text, "whole answer"));
    CHECK(seen.is_final == 1);
    received_reset(&seen);
    /* Freeing NULL has to be harmless, because received_reset and the receiver do it whenever a
       text or error was absent. */
    chunk_relay_free_string(NULL);
    check_case_done("text and final in one chunk");
}

int main(void) {
    void* runtime = chunk_relay_load_global(RELAY_STUB_PATH);
    CHECK(runtime != NULL);
    /* Without the accessors the older shape would be chosen and every cast in the cases would call
       through the wrong type, so the program stops with the failure already counted. */
    if (runtime == NULL) {
        return check_finish("relay_probe_v15");
    }
    /* Any create before this one would settle the probe and leave nothing to race for. */
    concurrent_first_creates_share_the_probe();
    empty_error_becomes_null();
    copies_outlive_the_chunk();
    error_without_final_keeps_the_record();
    text_and_final_in_one_chunk();
    return check_finish("relay_probe_v15");
}
