#include "services/backend/error_report_transport.h"

#include "core/async/cancellation.h"
#include "core/async/main_loop.h"
#include "core/async/timer.h"
#include "services/backend/backend_errors.h"
#include "services/backend/supabase_startup.h"

namespace kestrova::backend {
namespace {

using error_report::ErrorReportRetryLater;
using error_report::ErrorReportSendResult;

constexpr const char* kFunctionName = "error-report";

// One upload in flight: whichever comes first, its answer or the time limit, settles it.
struct PendingUpload {
    std::function<void(ErrorReportSendResult)> done;
    CancellationSource abort;
    Timer limit;
    bool settled = false;

    void settle(ErrorReportSendResult result) {
        if (settled) {
            return;
        }
        settled = true;
        limit.cancel();
        abort.cancel();
        // Taken out first: the callback may drop the last reference to this upload's owner.
        auto callback = std::move(done);
        if (callback) {
            callback(std::move(result));
        }
    }
};

Task<void> runUpload(BackendErrorReportTransport::FunctionsSource source, std::string text,
                     std::shared_ptr<PendingUpload> pending) {
    // Never answer inside send(): the reporter may still be in the middle of its own step.
    co_await onMain();
    std::optional<ErrorReportSendResult> result;
    try {
        auto fetch = source();
        FunctionsClient functions = co_await std::move(fetch);
        if (!pending->settled) {
            auto call =
                functions.invokeAnonymous(kFunctionName, std::move(text), pending->abort.token());
            const BufferedResponse response = co_await std::move(call);
            result = error_report::resultForStatus(
                response.statusCode, findHeader(response.headers, "retry-after"), response.body);
        }
    } catch (...) {
        // Whatever went wrong on the way, the batch is simply tried again later.
    }
    pending->settle(result ? std::move(*result) : ErrorReportSendResult(ErrorReportRetryLater{}));
}

Task<FunctionsClient> ready(FunctionsClient functions) {
    co_return functions;
}

Task<FunctionsClient> appFunctions() {
    auto start = ensureSupabaseInitialized();
    co_await std::move(start);
    const BackendClient* client = supabaseClientOrNull();
    if (client == nullptr) {
        throw BackendNotConfiguredException();
    }
    co_return client->functions();
}

}  // namespace

BackendErrorReportTransport::BackendErrorReportTransport(FunctionsSource source,
                                                         std::chrono::milliseconds requestTimeout)
    : source_(std::move(source)), requestTimeout_(requestTimeout) {}

BackendErrorReportTransport::BackendErrorReportTransport(const BackendClient& client,
                                                         std::chrono::milliseconds requestTimeout)
    : BackendErrorReportTransport([functions = client.functions()] { return ready(functions); },
                                  requestTimeout) {}

void BackendErrorReportTransport::send(const Json& body,
                                       std::function<void(ErrorReportSendResult)> done) {
    auto pending = std::make_shared<PendingUpload>();
    pending->done = std::move(done);
    // Text that is not valid UTF-8 would make every later attempt fail the same way; it goes
    // with replacement characters instead.
    std::string text = body.dump(-1, ' ', false, Json::error_handler_t::replace);
    // The limit also covers a backend start that never ends, which no abort can reach.
    pending->limit = Timer::oneShot(requestTimeout_, [weak = std::weak_ptr(pending)] {
        if (const auto upload = weak.lock()) {
            upload->settle(ErrorReportRetryLater{});
        }
    });
    spawn(runUpload(source_, std::move(text), pending), "error report upload");
}

std::shared_ptr<error_report::ErrorReportTransport> makeAppErrorReportTransport() {
    return std::make_shared<BackendErrorReportTransport>(
        BackendErrorReportTransport::FunctionsSource(&appFunctions));
}

}  // namespace kestrova::backend
