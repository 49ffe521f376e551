/* No runtime accessors in the process at the first stream: the older callback shape is used, and
 * that choice sticks even when the runtime is loaded afterwards. */
#include "relay_check.h"

/* Hands out the raw slot cast to the older four-argument shape, which is right here because no
   accessors exist at the first create. The record goes back through the out parameter, as the
   caller passes it to every callback. */
static chunk_relay_stream_callback start_stream(struct received* seen, void** record,
                                                chunk_relay_trampoline* slot) {
    *slot = NULL;
    *record = chunk_relay_create(record_receiver, seen, slot);
    CHECK(*record != NULL);
    CHECK(*slot != NULL);
    return (chunk_relay_stream_callback)*slot;
}

/* Filled by the first case and compared in probe_result_sticks, so that case has to run first. */
static chunk_relay_trampoline first_trampoline;

static void empty_error_is_copied(void) {
    struct received seen = {0};
    void* record;
    chunk_relay_stream_callback cb = start_stream(&seen, &record, &first_trampoline);

    /* A chunk-object trampoline would read this text pointer as a chunk and find no text. */
    cb(record, "hi", false, "");
    CHECK(seen.calls == 1);
    CHECK(seen.user_data == &seen);
    CHECK(same_text(seen.text, "hi"));
    /* The older shape hands on an empty error as an empty copy; only a NULL error arrives as NULL. */
    CHECK(seen.error != NULL && seen.error[0] == '\0');
    CHECK(seen.is_final == 0);

    cb(record, NULL, true, NULL);
    CHECK(seen.calls == 2);
    CHECK(seen.text == NULL && seen.error == NULL && seen.is_final == 1);
    received_reset(&seen);
    check_case_done("empty error is copied");
}

static void error_without_final_keeps_the_record(void) {
    struct received seen = {0};
    void* record;
    chunk_relay_trampoline slot;
    chunk_relay_stream_callback cb = start_stream(&seen, &record, &slot);

    char error[] = "Stream broke";
    cb(record, NULL, false, error);
    /* Overwriting the source proves the receiver got its own copy. The last byte is spared so the
       buffer stays a terminated string. */
    memset(error, 'z', sizeof error - 1);
    CHECK(same_text(seen.error, "Stream broke"));
    CHECK(seen.is_final == 0);

    cb(record, "last words", true, NULL);
    CHECK(seen.calls == 2);
    CHECK(same_text(seen.text, "last words"));
    CHECK(seen.error == NULL);
    CHECK(seen.is_final == 1);
    received_reset(&seen);
    check_case_done("error without final keeps the record");
}

static void probe_result_sticks(void) {
    /* Loading belongs here and no earlier: with the accessors present at the first create, the
       chunk-object shape would be picked and the casts above would be wrong. */
    CHECK(chunk_relay_load_global(RELAY_STUB_PATH) != NULL);

    struct received seen = {0};
    void* record;
    chunk_relay_trampoline slot;
    chunk_relay_stream_callback cb = start_stream(&seen, &record, &slot);
    CHECK(slot == first_trampoline);

    cb(record, "still old shape", true, "");
    CHECK(same_text(seen.text, "still old shape"));
    CHECK(same_text(seen.error, ""));
    CHECK(seen.is_final == 1);
    received_reset(&seen);
    check_case_done("probe result sticks after a late load");
}

int main(void) {
    empty_error_is_copied();
    error_without_final_keeps_the_record();
    /* Last on purpose, since the load cannot be taken back for a later case. */
    probe_result_sticks();
    return check_finish("relay_probe_legacy");
}
