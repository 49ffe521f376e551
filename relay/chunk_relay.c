/* libChunkRelay: see relay.h. Only the four chunk_relay_* entry points are exported; the build
 * hides everything else, and the file-local helpers are static as well. */
#include "relay.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define CHUNK_RELAY_EXPORT __attribute__((visibility("default")))

typedef const char* (*chunk_text_accessor)(const void* chunk);
typedef bool (*chunk_flag_accessor)(const void* chunk);

/* One per streamed message: who to call and with what. */
struct relay_record {
    chunk_relay_receiver receiver;
    void* user_data;
};

/* Resolved once per process, then read-only: the trampolines may run on any runtime thread. */
static pthread_once_t stream_abi_once = PTHREAD_ONCE_INIT;
static int stream_abi_probed;
static chunk_text_accessor stream_chunk_get_text;
static chunk_text_accessor stream_chunk_get_error;
static chunk_flag_accessor stream_chunk_is_final;

static void* chunk_relay_resolve(const char* name) {
    return dlsym(RTLD_DEFAULT, name);
}

static void chunk_relay_probe_abi(void) {
    /* Object-to-function pointer conversion through memcpy: dlsym hands back a data pointer. */
    void* text = chunk_relay_resolve("litert_lm_stream_chunk_get_text");
    void* error = chunk_relay_resolve("litert_lm_stream_chunk_get_error");
    void* final = chunk_relay_resolve("litert_lm_stream_chunk_is_final");
    memcpy(&stream_chunk_get_text, &text, sizeof text);
    memcpy(&stream_chunk_get_error, &error, sizeof error);
    memcpy(&stream_chunk_is_final, &final, sizeof final);
    stream_abi_probed = 1;
}

/* Heap copy owned by the receiver. An allocation failure yields NULL: the chunk's text is lost,
 * but the stream goes on and the record is still freed on the final chunk. */
static char* copy_text(const char* text) {
    if (text == NULL) {
        return NULL;
    }
    size_t size = strlen(text) + 1;
    char* copy = malloc(size);
    if (copy != NULL) {
        memcpy(copy, text, size);
    }
    return copy;
}

/* The receiver and user data are read before the call, and the record is released only after the
 * receiver has returned from the final chunk. */
static void deliver(struct relay_record* record, char* text, int is_final, char* error) {
    record->receiver(record->user_data, text, is_final ? 1 : 0, error);
    if (is_final) {
        free(record);
    }
}

static void chunk_relay_callback(void* record, const char* text, bool is_final, const char* error) {
    if (record == NULL) {
        return;
    }
    char* text_copy = copy_text(text);
    char* error_copy = copy_text(error); /* an empty error is handed on as an empty copy */
    deliver(record, text_copy, is_final, error_copy);
}

static void chunk_relay_callback_v15(void* record, const void* chunk) {
    if (record == NULL) {
        return;
    }
    /* Read everything the chunk offers before copying anything. */
    const char* text = stream_chunk_get_text ? stream_chunk_get_text(chunk) : NULL;
    const char* error = stream_chunk_get_error ? stream_chunk_get_error(chunk) : NULL;
    bool is_final = stream_chunk_is_final ? stream_chunk_is_final(chunk) : false;

    char* text_copy = copy_text(text);
    char* error_copy = (error != NULL && error[0] != '\0') ? copy_text(error) : NULL;
    deliver(record, text_copy, is_final, error_copy);
}

CHUNK_RELAY_EXPORT void* chunk_relay_create(chunk_relay_receiver receiver, void* user_data,
                                            chunk_relay_trampoline* slot) {
    if (slot == NULL) {
        /* Without a slot the caller could never start the stream, so the record would leak. */
        return NULL;
    }
    *slot = NULL;
    if (receiver == NULL) {
        return NULL;
    }
    pthread_once(&stream_abi_once, chunk_relay_probe_abi);

    struct relay_record* record = malloc(sizeof *record);
    if (record == NULL) {
        return NULL;
    }
    record->receiver = receiver;
    record->user_data = user_data;
    *slot = stream_chunk_get_text != NULL ? (chunk_relay_trampoline)chunk_relay_callback_v15
                                          : (chunk_relay_trampoline)chunk_relay_callback;
    return record;
}

CHUNK_RELAY_EXPORT void chunk_relay_free_string(char* text) {
    free(text);
}

CHUNK_RELAY_EXPORT int chunk_relay_redirect_stderr(const char* path) {
    if (path == NULL) {
        return 1;
    }
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) {
        return 1;
    }
    /* Output buffered so far belongs to the old destination. */
    fflush(stdout);
    fflush(stderr);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    /* When 1 or 2 were closed, open() hands back one of them: closing it would undo the redirect.
     */
    if (fd != STDOUT_FILENO && fd != STDERR_FILENO) {
        close(fd);
    }
    /* glibc keeps a stream that already wrote in full-buffer mode fully buffered when setvbuf gets
     * no buffer; handing one over resets the stream, so line buffering takes effect either way. */
    static char stderr_line_buffer[BUFSIZ];
    static char stdout_line_buffer[BUFSIZ];
    setvbuf(stderr, stderr_line_buffer, _IOLBF, sizeof stderr_line_buffer);
    setvbuf(stdout, stdout_line_buffer, _IOLBF, sizeof stdout_line_buffer);
    return 0;
}

CHUNK_RELAY_EXPORT void* chunk_relay_load_global(const char* path) {
    /* dlopen(NULL) would return the main program, which is not a library that was loaded. */
    if (path == NULL) {
        return NULL;
    }
    return dlopen(path, RTLD_LAZY | RTLD_GLOBAL);
}
