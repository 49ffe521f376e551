/*
 * Builds the upload body and interprets the server's answer. ErrorReportDevice::resolve admits a
 * device only with a well-formed version and a known platform, and bodyFor then puts that device
 * beside the upload form of the reports. Once an answer is there, resultForStatus sorts it into
 * sent, retry later or rejected, and for a sent batch also collects the fingerprints the server
 * refused. Sending itself is left to the caller, and the compiled version pattern is the only
 * state kept between calls.
 */
#include "core/error_report/error_report_upload.h"

#include <array>

#include "core/error_log/error_log_redaction.h"
#include "core/json/json_reader.h"
#include "core/text/regex.h"
#include "core/text/whitespace.h"

namespace kestrova::error_report {
namespace {

const text::Regex& appVersionPattern() {
    // Two to four dotted numbers with an optional build: "1.4.2+87" gives groups "1.4.2" and "87",
    // while "7" and "1.2-beta" do not match. Compiled on first use and then reused.
    static const text::Regex re(R"(^(\d+(?:\.\d+){1,3})(?:\+(\d{1,10}))?$)",
                                text::RegexOptions{.syntax = text::RegexSyntax::EcmaScript});
    return re;
}

bool knownPlatform(std::string_view platform) {
    constexpr std::array<std::string_view, 5> names = {"ios", "macos", "android", "windows",
                                                       "linux"};
    for (const auto name : names) {
        if (name == platform) {
            return true;
        }
    }
    return false;
}

Json optionalText(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

}  // namespace

std::string clientPlatformName() {
    return "linux";
}

// Blank text counts as no version, so the upload carries null instead of an empty string.
std::optional<std::string> cleanOsVersion(std::optional<std::string_view> in) {
    if (!in) {
        return std::nullopt;
    }
    const std::string_view trimmed = text::jsTrim(*in);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return error_log::clipText(trimmed, 60);
}

std::optional<ErrorReportDevice> ErrorReportDevice::resolve(
    ErrorReportAccount account, std::optional<std::string_view> versionText,
    std::optional<std::string_view> osVersion, std::string_view platform) {
    // A missing version becomes an empty text, which the pattern refuses, so both cases end in
    // none.
    const std::string_view version = text::jsTrim(versionText.value_or(std::string_view()));
    std::optional<text::RegexMatch> match;
    try {
        match = appVersionPattern().fullMatch(version);
    } catch (...) {
        return std::nullopt;
    }
    if (!match || !knownPlatform(platform)) {
        return std::nullopt;
    }
    ErrorReportDevice device;
    device.appVersion = std::string(match->group(1));
    // Without a "+" part the second group takes no part in the match, and build stays none rather
    // than empty.
    if (match->matched(2)) {
        device.build = std::string(match->group(2));
    }
    device.platform = std::string(platform);
    device.osVersion = cleanOsVersion(osVersion);
    device.account = account;
    return device;
}

// Runs the full check again with the other fields kept; a malformed text gives none and leaves
// this device as it was.
std::optional<ErrorReportDevice> ErrorReportDevice::withVersion(std::string_view text) const {
    return resolve(account, text, osVersion, platform);
}

// Joins what resolve split, so the result matches the pattern again.
std::string ErrorReportDevice::versionText() const {
    return build ? appVersion + "+" + *build : appVersion;
}

Json ErrorReportDevice::toJson() const {
    Json out = Json::object();
    out["app_version"] = appVersion;
    out["build"] = optionalText(build);
    out["build_mode"] = "release";
    out["platform"] = platform;
    out["os_version"] = optionalText(osVersion);
    out["device_model"] = nullptr;
    out["signed_in"] = account.signedIn;
    out["syncing"] = account.syncing;
    return out;
}

// The device is sent once for the whole batch; an empty list still gives a "reports" array.
Json ErrorReportDevice::bodyFor(const std::vector<ErrorReport>& reports) const {
    Json list = Json::array();
    for (const auto& report : reports) {
        list.push_back(report.toJson());
    }
    Json out = Json::object();
    out["device"] = toJson();
    out["reports"] = std::move(list);
    return out;
}

// An answer of another form gives an empty set, meaning that no report is named as refused.
std::set<std::string> parseRejectedFingerprints(std::string_view body) {
    std::set<std::string> out;
    const Json value = readJsonOrDiscarded<Json>(body);
    if (!value.is_object()) {
        return out;
    }
    const auto it = value.find("rejected_fingerprints");
    if (it == value.end() || !it->is_array()) {
        return out;
    }
    for (const auto& item : *it) {
        if (!item.is_string()) {
            // One item that is not a text voids the whole list, including the fingerprints already
            // collected.
            return {};
        }
        out.insert(item.get<std::string>());
    }
    return out;
}

ErrorReportSendResult resultForStatus(int status, std::optional<std::string_view> retryAfter,
                                      std::string_view body) {
    if (status >= 200 && status <= 299) {
        // The status alone decides success: an unusable body still counts as sent, with nothing
        // refused.
        return ErrorReportSent{parseRejectedFingerprints(body)};
    }
    // These answers leave the batch worth another try; other statuses outside 2xx, redirects
    // included, end as rejected.
    if (status == 404 || status == 408 || status == 429 || status >= 500) {
        ErrorReportRetryLater later;
        if (retryAfter) {
            const std::string_view value = text::jsTrim(*retryAfter);
            long long seconds = 0;
            // Nine digits at most keep the sum below 10^9. "120" builds up as 1, 12, 120; an HTTP
            // date fails the digit test, and like "0" it leaves retryAfter unset.
            bool digits = !value.empty() && value.size() <= 9;
            for (const char c : value) {
                digits = digits && c >= '0' && c <= '9';
                seconds = digits ? seconds * 10 + (c - '0') : seconds;
            }
            if (digits && seconds > 0) {
                later.retryAfter = std::chrono::seconds(seconds);
            }
        }
        return later;
    }
    return ErrorReportRejected{};
}

}  // namespace kestrova::error_report
