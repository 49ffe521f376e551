#include "features/cloud_sync/engine/sync_failure_text.h"

#include <nlohmann/json.hpp>

#include "services/backend/backend_errors.h"
#include "services/backend/http_client.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::cloud_sync {

std::string syncFailureText(const std::exception_ptr& failure) {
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
        if (error.statusCode() == 0) {
            return kServerUnreachableText;
        }
        return error.statusCode() >= 500 ? kServerTroubleText : kSyncUnfinishedText;
    } catch (...) {
        return kSyncUnfinishedText;
    }
}

}  // namespace kestrova::cloud_sync
