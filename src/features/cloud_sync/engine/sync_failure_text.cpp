/*
 * Turns an exception into one of a few fixed sentences and recognises those sentences again later.
 * The wording is the only link between the two functions.
 */
#include "features/cloud_sync/engine/sync_failure_text.h"

#include <nlohmann/json.hpp>

#include "services/backend/backend_errors.h"
#include "services/backend/http_client.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::cloud_sync {

// Calls itself until it reaches the innermost cause, then picks the text by type. The pointer must
// not be null, as rethrowing a null one is undefined.
std::string syncFailureText(const std::exception_ptr& failure) {
    // A failure wrapped in words of its own (an upload, a download, the salt) keeps its cause
    // nested: that cause is what the user is told.
    try {
        std::rethrow_exception(failure);
    } catch (const std::nested_exception& wrapped) {
        if (wrapped.nested_ptr()) {
            return syncFailureText(wrapped.nested_ptr());
        }
    } catch (...) {
    }
    // Reached when nothing is nested, or when the wrapper holds no cause; the same exception is
    // thrown again to test its type.
    try {
        std::rethrow_exception(failure);
    } catch (const backend::HttpClientException&) {
        return kServerUnreachableText;  // no answer at all: refused, unresolved, stalled
    } catch (const SyncUnreachableException&) {
        return kServerUnreachableText;
    } catch (const nlohmann::json::exception&) {
        return kAnswerNotUnderstoodText;
    } catch (const SyncFormatException&) {
        return kAnswerNotUnderstoodText;
    } catch (const SyncTypeError&) {
        return kAnswerNotUnderstoodText;
    } catch (const backend::UnreadableResponseException&) {
        return kAnswerNotUnderstoodText;
    } catch (const backend::BackendException& error) {
        // Status 0 counts as no answer, 503 as server trouble, and 404 as an unfinished sync.
        if (error.statusCode() == 0) {
            return kServerUnreachableText;
        }
        return error.statusCode() >= 500 ? kServerTroubleText : kSyncUnfinishedText;
    } catch (...) {
        return kSyncUnfinishedText;
    }
}

// Compares whole strings, so a message with anything added to it does not match.
bool isServerFailureMessage(const std::string& message) {
    return message == kServerUnreachableText || message == kAnswerNotUnderstoodText ||
           message == kServerTroubleText || message == kSyncUnfinishedText ||
           message == "Background sync failed. Click the cloud icon to retry." ||
           message == "Cloud sync failed. Please try again.";
}

}  // namespace kestrova::cloud_sync
