/*
 * Turns the relay's error object into an exception whose fields say whether and when another
 * attempt makes sense. The constructors build the what() text and keep the separate parts as
 * fields. fromJson() settles the status first, because guessing a rate limit from the wording
 * depends on it, and applies the relay's own retry fields last, so they win over the guess.
 */
#include "features/ai/cloud/relay/cloud_ai_errors.h"
#include "features/ai/harness/tools/ai_json_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/text/regex.h"

namespace kestrova::ai {
namespace {

// An absent or empty detail leaves just the code, as in
// "CloudAiProviderException(PROVIDER_ERROR)".
std::string providerText(const std::string& code, const std::optional<std::string>& detail) {
    std::string text = "CloudAiProviderException(" + code + ")";
    if (detail && !detail->empty()) {
        text += ": " + *detail;
    }
    return text;
}

std::string deniedText(const std::string& code, const std::optional<std::string>& message) {
    std::string text = "CloudAiDeniedException(" + code + ")";
    if (message && !message->empty()) {
        text += ": " + *message;
    }
    return text;
}

// The contains() check has to come first: indexing a const Json with a missing key is not allowed.
// A value of another type reads as absent.
std::optional<std::string> stringField(const Json& object, const char* key) {
    if (object.contains(key) && object[key].is_string()) {
        return object[key].get<std::string>();
    }
    return std::nullopt;
}

// Whole milliseconds, rounded up; a wait past 2^53 ms (which no relay means) is held there, so
// that converting it stays defined.
std::chrono::milliseconds ceilMs(double value) {
    constexpr auto largest = static_cast<double>(std::int64_t{1} << 53);
    return std::chrono::milliseconds(
        static_cast<std::int64_t>(std::min(std::ceil(value), largest)));
}

}  // namespace

// The base class is initialised before the members, so the text is built from code_ and detail_
// while they are still intact; the moves come afterwards.
CloudAiProviderException::CloudAiProviderException(
    std::string code_, std::optional<int> httpStatus_, std::optional<std::string> providerCode_,
    std::optional<std::string> providerType_, std::optional<std::chrono::milliseconds> retryAfter_,
    bool retryable_, std::optional<std::string> detail_)
    : std::runtime_error(providerText(code_, detail_)),
      code(std::move(code_)),
      httpStatus(httpStatus_),
      providerCode(std::move(providerCode_)),
      providerType(std::move(providerType_)),
      retryAfter(retryAfter_),
      retryable(retryable_),
      detail(std::move(detail_)) {}

CloudAiDeniedException::CloudAiDeniedException(std::string code_, std::optional<Json> snapshot_,
                                               std::optional<std::string> message_)
    : std::runtime_error(deniedText(code_, message_)),
      code(std::move(code_)),
      snapshot(std::move(snapshot_)),
      message(std::move(message_)) {}

CloudAiProviderException CloudAiProviderException::fromJson(const Json& object) {
    const std::string code = stringField(object, "code").value_or("PROVIDER_ERROR");
    const auto detail = stringField(object, "detail");
    std::optional<int> status;
    if (object.contains("httpStatus") && object["httpStatus"].is_number()) {
        // A status no server sends reads as none rather than converting out of range.
        if (const auto n = wholeNumberIn(object["httpStatus"]); n && *n >= 0 && *n <= 999) {
            status = static_cast<int>(*n);
        }
    } else {
        // Reached when httpStatus is missing or not a number: "PROVIDER_HTTP_503" and
        // "PROVIDER_HTTP_503:" both give 503. A number outside 0 to 999 does not get here and
        // leaves the status empty.
        static const text::Regex kStatusCode(R"(^PROVIDER_HTTP_(\d{3}):?$)");
        if (const auto match = kStatusCode.fullMatch(code)) {
            status = std::stoi(std::string(match->group(1)));
        }
    }
    bool retryable = false;
    std::optional<std::chrono::milliseconds> retryAfter;
    const bool retryableGiven = object.contains("retryable");
    // The wording is consulted just when the relay sent no retryable field at all; even a false
    // there rules the guess out.
    if (!retryableGiven && status == 429 && detail) {
        static const text::Regex kRateLimit(R"(rate limit (?:reached|exceeded)|too many requests)",
                                            text::RegexOptions{.caseInsensitive = true});
        static const text::Regex kSpend(R"(quota|billing|credit|spend limit|usage limit)",
                                        text::RegexOptions{.caseInsensitive = true});
        // Words about quota or billing veto the retry, since waiting does not bring back spent
        // credit: "Rate limit reached, check your billing" stays not retryable.
        if (kRateLimit.search(*detail) && !kSpend.search(*detail)) {
            retryable = true;
            // "Try again in 1.5s" gives 1500 ms. The word boundary after the unit means "5
            // minutes" does not match; the failure is then retryable without a stated wait.
            static const text::Regex kTryAgain(R"(try again in (\d+(?:\.\d+)?)\s*(ms|s|m|h)\b)",
                                               text::RegexOptions{.caseInsensitive = true});
            if (const auto match = kTryAgain.search(*detail)) {
                // Digits past what a double holds read as the longest wait.
                const double amount = std::strtod(std::string(match->group(1)).c_str(), nullptr);
                std::string unit(match->group(2));
                // The pattern ignores case, so the unit may arrive as "S" or "MS" and is lowered
                // before the comparison.
                for (auto& c : unit) {
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
                const double factor = unit == "ms"  ? 1.0
                                      : unit == "s" ? 1000.0
                                      : unit == "m" ? 60000.0
                                                    : 3600000.0;
                retryAfter = ceilMs(amount * factor);
            }
        }
    }
    // A positive, finite retryAfterMs replaces a wait found in the text; zero, negative or
    // non-finite values leave that wait as it was.
    if (object.contains("retryAfterMs") && object["retryAfterMs"].is_number()) {
        const double value = object["retryAfterMs"].get<double>();
        if (std::isfinite(value) && value > 0) {
            retryAfter = ceilMs(value);
        }
    }
    // Only the JSON value true counts; the string "true" leaves the failure not retryable.
    if (retryableGiven && object["retryable"] == true) {
        retryable = true;
    }
    return CloudAiProviderException(code, status, stringField(object, "providerCode"),
                                    stringField(object, "providerType"), retryAfter, retryable,
                                    detail);
}

}  // namespace kestrova::ai
