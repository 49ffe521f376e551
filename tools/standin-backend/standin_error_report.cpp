// The stand-in's "error-report" function. Reports travel with the public key alone, so the
// function accepts anonymous callers; it checks the upload's shape, keeps what it took in, and
// answers as scripted (status, "Retry-After", body) so clients can be tested on every outcome.
#include "core/json/json_reader.h"
#include "standin_internal.h"

namespace kestrova::standin {
namespace {

constexpr std::size_t kMaxReportsPerUpload = 10;

// Why an upload is malformed, or empty when it is well-formed.
std::string uploadProblem(const Json& body) {
    if (!body.is_object()) {
        return "Body must be a JSON object";
    }
    const auto device = body.find("device");
    if (device == body.end() || !device->is_object() || !device->contains("app_version") ||
        !device->contains("platform")) {
        return "Missing device";
    }
    const auto reports = body.find("reports");
    if (reports == body.end() || !reports->is_array() || reports->empty() ||
        reports->size() > kMaxReportsPerUpload) {
        return "Expected 1 to 10 reports";
    }
    for (const auto& report : *reports) {
        if (!report.is_object() || !report.contains("fingerprint") ||
            !report["fingerprint"].is_string()) {
            return "Every report needs a fingerprint";
        }
    }
    return {};
}

}  // namespace

void StandinBackend::Impl::handleErrorReport(Request& request) {
    const auto claims = authorize(request, false);
    if (!claims) {
        return;
    }
    if (request.method != "POST") {
        respondJson(request.msg, 405, Json{{"error", "Method not allowed"}});
        return;
    }
    const std::string problem = uploadProblem(readJsonOrDiscarded<Json>(request.body));
    if (!problem.empty()) {
        respondJson(request.msg, 400, Json{{"error", problem}});
        return;
    }
    Statement record(db, "INSERT INTO error_reports VALUES(?,?,?)");
    record.bind(1, claims->sub).bind(2, request.body).bind(3, nowSeconds()).step();
    {
        std::lock_guard lock(reportMutex);
        errorReports.push_back(
            {request.body, claims->sub, request.header("Authorization").value_or("")});
    }
    const std::optional<ScriptedAnswer> answer = currentSwitches().errorReportAnswer;
    if (!answer) {
        respondJson(request.msg, 200, Json{{"ok", true}});
        return;
    }
    if (answer->retryAfter) {
        soup_message_headers_replace(soup_server_message_get_response_headers(request.msg),
                                     "Retry-After", answer->retryAfter->c_str());
    }
    respondBytes(request.msg, answer->status, "application/json", answer->body);
}

std::vector<ReceivedErrorReport> StandinBackend::receivedErrorReports() const {
    std::lock_guard lock(impl_->reportMutex);
    return impl_->errorReports;
}

}  // namespace kestrova::standin
