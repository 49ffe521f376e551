// What a user reads of a failed sync, and how a failure's text is classified.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "features/cloud_sync/engine/sync_failure_text.h"
#include "features/cloud_sync/models/sync_result.h"
#include "services/backend/backend_errors.h"
#include "services/backend/http_client.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::cloud_sync {
namespace {

// Gets a genuine parse error out of nlohmann::json, so the table below tests the library's own
// exception type and not one built by hand.
std::exception_ptr parseFailure() {
    try {
        // An object's brace must be followed by a quoted key or a closing brace, so the parser
        // throws at the letter n.
        const auto parsed = nlohmann::json::parse("{not json");
        (void)parsed;
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// An upload's or a download's failure in words of its own, its cause nested as the gateway
// wraps it.
template <typename Wrapper, typename Cause>
std::exception_ptr wrapped(Cause cause) {
    // Two levels are needed: the inner handler makes the cause the current exception, which
    // throw_with_nested captures, and the outer one picks up the wrapper with that cause inside.
    try {
        try {
            throw cause;
        } catch (...) {
            // The thrown object derives from both Wrapper and std::nested_exception. Its text
            // repeats the cause's, as in "Failed to upload rows: refused", and keeps the upload
            // wording for a download wrapper too.
            std::throw_with_nested(Wrapper("Failed to upload rows: " + std::string(cause.what())));
        }
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// For a BackendException the status decides: 0 reads as unreachable, 502 and 503 as server
// trouble, 409 as an unfinished sync. Comparing the whole text means an added code or class name
// fails the case.
TEST(SyncFailureText, SaysWhatKindOfTroubleNeverTheCode) {
    const std::vector<std::pair<std::exception_ptr, std::string>> cases = {
        {std::make_exception_ptr(backend::HttpClientException("Could not connect", "http://x")),
         kServerUnreachableText},
        {std::make_exception_ptr(backend::BackendException("no socket", 0, "realtime")),
         kServerUnreachableText},
        {parseFailure(), kAnswerNotUnderstoodText},
        {std::make_exception_ptr(SyncFormatException("bad row")), kAnswerNotUnderstoodText},
        {std::make_exception_ptr(backend::BackendException("Bad gateway", 502, "")),
         kServerTroubleText},
        {std::make_exception_ptr(backend::BackendException("Conflict", 409, "")),
         kSyncUnfinishedText},
        {std::make_exception_ptr(std::runtime_error("SyncUploadException: row 7")),
         kSyncUnfinishedText},
        // Wrapped by the gateway: the cause underneath is told.
        {wrapped<SyncUploadException>(backend::HttpClientException("refused", "http://x")),
         kServerUnreachableText},
        {wrapped<SyncDownloadException>(backend::BackendException("Unavailable", 503, "")),
         kServerTroubleText},
        {wrapped<std::runtime_error>(backend::UnreadableResponseException("junk", 200)),
         kAnswerNotUnderstoodText},
        {wrapped<SyncUploadException>(std::runtime_error("row 7")), kSyncUnfinishedText},
    };
    for (const auto& [failure, expected] : cases) {
        EXPECT_EQ(syncFailureText(failure), expected);
    }
}

// The table named beside "row-level security" matters: storage.objects means unconfigured storage,
// sync_rows a plain failed sync, and a policy violation naming no table counts as storage. The
// second argument stays empty, so the message alone settles the code.
TEST(SyncErrorCodeFromMessage, UnconfiguredFileStorageInEachOfItsForms) {
    const std::vector<std::pair<std::string, SyncErrorCode>> cases = {
        {"Storage not configured", SyncErrorCode::storageNotConfigured},
        {"MEDIA_STORAGE_NOT_CONFIGURED", SyncErrorCode::storageNotConfigured},
        {"Bucket not found", SyncErrorCode::storageNotConfigured},
        {"new row violates row-level security policy", SyncErrorCode::storageNotConfigured},
        {"row-level security denied on storage.objects", SyncErrorCode::storageNotConfigured},
        {"row-level security denied on sync_rows", SyncErrorCode::syncFailed},
        {"QUOTA_EXCEEDED: notes", SyncErrorCode::quotaExceeded},
        {"timeout", SyncErrorCode::syncFailed},
    };
    for (const auto& [text, code] : cases) {
        EXPECT_EQ(syncErrorCodeFromMessage(text, ""), code) << text;
    }
}

}  // namespace
}  // namespace kestrova::cloud_sync
