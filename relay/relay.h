/* libChunkRelay: turns a streaming runtime's per-chunk callback (valid only during the call) into
 * one fixed receiver shape with heap-owned copies, hiding which callback shape the runtime uses.
 * Plain C, libc only; loaded by file name at run time. */
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What the application supplies. text and error are heap copies owned by the receiver (free them
 * with chunk_relay_free_string) or NULL; is_final is nonzero on the last call for the stream. */
typedef void (*chunk_relay_receiver)(void* user_data, char* text, uint8_t is_final, char* error);

/* Older runtime callback shape: plain text, final flag and error message per call. */
typedef void (*chunk_relay_stream_callback)(void* record, const char* text, bool is_final,
                                            const char* error);

/* Newer runtime callback shape: one chunk object read through the runtime's accessors. */
typedef void (*chunk_relay_stream_callback_v15)(void* record, const void* chunk);

/* A trampoline as stored in the slot; the runtime calls it in whichever shape it was built with. */
typedef void (*chunk_relay_trampoline)(void);

/* Allocates a relay record for one streamed message and stores in *slot the trampoline to hand to
 * the runtime together with the returned record. Returns NULL (and stores NULL in a non-NULL slot)
 * when the receiver or slot is missing or the record cannot be allocated. The record frees itself
 * after the final chunk has been delivered. */
void* chunk_relay_create(chunk_relay_receiver receiver, void* user_data,
                         chunk_relay_trampoline* slot);

/* Frees a text or error copy handed to a receiver; NULL is allowed. */
void chunk_relay_free_string(char* text);

/* Appends the process's standard output and error to path (created 0644). Returns 0 on success,
 * 1 when the file cannot be opened, in which case both streams are left as they were. */
int chunk_relay_redirect_stderr(const char* path);

/* Opens a library with lazy binding and global symbol visibility; the handle is never closed.
 * Returns NULL when the library cannot be opened. */
void* chunk_relay_load_global(const char* path);

#ifdef __cplusplus
}
#endif
