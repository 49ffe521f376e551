// The upload of error reports over the backend client: one POST of a batch to the
// "error-report" function, answered with one of the reporter's three outcomes. A report travels
// with the public key only, signed in or not, so it never says who the user is. Besides the stall
// guard of the client, the whole exchange is limited to 30 s; nothing is retried here, and every
// failure (no backend, a failed start, a transfer error, the time limit) is "retry later"
// without a delay.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "core/async/task.h"
#include "core/error_report/error_report_upload.h"
#include "services/backend/backend_client.h"

namespace kestrova::backend {

class BackendErrorReportTransport final : public error_report::ErrorReportTransport {
  public:
    // The functions client of a started backend client; it may throw (no backend configured,
    // a failed start).
    using FunctionsSource = std::function<Task<FunctionsClient>()>;
    static constexpr std::chrono::milliseconds kRequestTimeout = std::chrono::seconds(30);

    explicit BackendErrorReportTransport(
        FunctionsSource source, std::chrono::milliseconds requestTimeout = kRequestTimeout);
    // Over a client that is already running.
    explicit BackendErrorReportTransport(
        const BackendClient& client, std::chrono::milliseconds requestTimeout = kRequestTimeout);

    // Main thread. `done` runs once, on a later turn of the main loop, never inside send().
    void send(const Json& body,
              std::function<void(error_report::ErrorReportSendResult)> done) override;

  private:
    FunctionsSource source_;
    std::chrono::milliseconds requestTimeout_;
};

// The transport over the process-wide backend client, which it starts on first use.
std::shared_ptr<error_report::ErrorReportTransport> makeAppErrorReportTransport();

}  // namespace kestrova::backend
