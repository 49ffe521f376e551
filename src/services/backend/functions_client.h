// The backend's server functions ("/functions/v1/<name>"): a JSON call, and a call whose answer
// is a stream of server-sent events that the reader can pause and cancel (cancelling ends the
// HTTP transfer).
#pragma once

#include <memory>
#include <string>

#include "core/async/stream.h"
#include "services/backend/backend_transport.h"
#include "services/backend/sse_parser.h"

namespace kestrova::backend {

class FunctionsClient {
  public:
    explicit FunctionsClient(std::shared_ptr<BackendTransport> transport)
        : transport_(std::move(transport)) {}

    // The answer's JSON (null for an empty or non-JSON body). Throws FunctionException with the
    // status and body for an error answer.
    Task<Json> invoke(std::string name, Json body = Json::object()) const;

    // Completes when the answer's headers arrive (an error status throws FunctionException);
    // the events follow on the stream.
    Task<Stream<SseEvent>> invokeStream(std::string name, Json body = Json::object()) const;

    // A call whose bearer is the public key whatever the session, so nothing ties it to the
    // signed-in user, with the answer as it came (any status, its headers and body). Cancelling
    // `abort` ends it at any stage (RequestAbortedException or OperationCancelled).
    Task<BufferedResponse> invokeAnonymous(std::string name, std::string body,
                                           CancellationToken abort = {}) const;

  private:
    std::shared_ptr<BackendTransport> transport_;
};

}  // namespace kestrova::backend
