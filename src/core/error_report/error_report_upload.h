// One upload of error reports: the device record that travels with a batch, the request body,
// and how the backend's answer becomes one of three outcomes. The transport itself is an
// interface, so the reporter does not depend on the backend client.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/error_report/error_report.h"

namespace kestrova::error_report {

struct ErrorReportAccount {
    bool signedIn = false;
    bool syncing = false;
    static ErrorReportAccount unknown() { return {}; }
};

// "linux" on this build.
std::string clientPlatformName();
// Trimmed, none when empty, at most 60 UTF-16 units.
std::optional<std::string> cleanOsVersion(std::optional<std::string_view> text);

struct ErrorReportDevice {
    std::string appVersion;            // "1.6.0"
    std::optional<std::string> build;  // "212"
    std::string platform;
    std::optional<std::string> osVersion;
    ErrorReportAccount account;

    // None when the version text is not "N.N[.N[.N]][+digits]" or the platform is unknown.
    static std::optional<ErrorReportDevice> resolve(ErrorReportAccount account,
                                                    std::optional<std::string_view> versionText,
                                                    std::optional<std::string_view> osVersion,
                                                    std::string_view platform);
    std::optional<ErrorReportDevice> withVersion(std::string_view versionText) const;
    std::string versionText() const;
    Json toJson() const;
    Json bodyFor(const std::vector<ErrorReport>& reports) const;
};

struct ErrorReportSent {
    std::set<std::string> rejectedFingerprints;
};
struct ErrorReportRetryLater {
    std::optional<std::chrono::seconds> retryAfter;
};
struct ErrorReportRejected {};
using ErrorReportSendResult =
    std::variant<ErrorReportSent, ErrorReportRetryLater, ErrorReportRejected>;

// Maps an HTTP answer: 2xx sent (with the refused fingerprints of the body); 404, 408, 429 and
// 5xx retry later (honouring a whole-second "retry-after"); everything else rejected.
ErrorReportSendResult resultForStatus(int status, std::optional<std::string_view> retryAfter,
                                      std::string_view body);
std::set<std::string> parseRejectedFingerprints(std::string_view body);

// Performs one upload of a request body to the backend's "error-report" function and answers
// once, on the main loop, with the outcome. Never retries by itself; a transport failure is
// ErrorReportRetryLater without a delay.
class ErrorReportTransport {
  public:
    virtual ~ErrorReportTransport() = default;
    virtual void send(const Json& body, std::function<void(ErrorReportSendResult)> done) = 0;
};

}  // namespace kestrova::error_report
