/*
 * Reads the backend's answer about the legal documents, decides from it whether cloud sync may
 * run, and prepares the documents' version and address for display. fromJson is lenient about
 * single fields but refuses anything that is not a map; its result reaches legalGateFor inside a
 * LegalStatusLoad, together with the sign-in state. The two functions at the end work on plain
 * strings and share no state with the rest.
 */
#include "features/cloud_sync/account/legal_acceptance.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace kestrova::cloud_account {
namespace {

// Accepts a boolean, a number or a text: 1, "1", " True " and "t" are true, while 0, "yes", null
// and a missing key are false. A field in an unexpected form therefore never counts as true.
bool flag(const backend::Json& json, const char* key) {
    if (!json.contains(key)) {
        return false;
    }
    const auto& value = json[key];
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    if (value.is_number()) {
        return value.get<double>() != 0;
    }
    if (value.is_string()) {
        std::string text = value.get<std::string>();
        const auto begin = text.find_first_not_of(" \t\r\n");
        const auto end = text.find_last_not_of(" \t\r\n");
        // Text made only of whitespace has no first character to keep, and npos must not reach
        // substr as a start.
        text = begin == std::string::npos ? "" : text.substr(begin, end - begin + 1);
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text == "true" || text == "t" || text == "1";
    }
    return false;
}

std::string textOf(const backend::Json& json, const char* key) {
    return json.contains(key) && json[key].is_string() ? json[key].get<std::string>() : "";
}

}  // namespace

std::optional<LegalAcceptanceStatus> LegalAcceptanceStatus::fromJson(const backend::Json& json) {
    const backend::Json* map = &json;
    // A procedure returning a set answers a one-element list.
    if (json.is_array() && json.size() == 1) {
        map = &json[0];
    }
    if (!map->is_object()) {
        return std::nullopt;
    }
    LegalAcceptanceStatus status;
    status.termsVersion = textOf(*map, "terms_version");
    status.privacyVersion = textOf(*map, "privacy_version");
    status.termsUrl = textOf(*map, "terms_url");
    status.privacyUrl = textOf(*map, "privacy_url");
    status.acceptedCurrentDocuments = flag(*map, "accepted_current_documents");
    status.requiresAcceptance = flag(*map, "requires_acceptance");
    status.hasPriorAcceptance = flag(*map, "has_prior_acceptance");
    return status;
}

// The order decides: being signed out hides any load state, and a running load hides the older
// status it may still carry.
cloud_sync::CloudSyncLegalGate legalGateFor(bool signedIn, const LegalStatusLoad& load) {
    using cloud_sync::CloudSyncLegalGate;
    if (!signedIn) {
        return CloudSyncLegalGate::signedOut;
    }
    if (load.loading) {
        return CloudSyncLegalGate::checking;
    }
    // A check that failed (the server away, an answer that was none) keeps the answer known
    // before it, which the load carries on: only without one is the gate unavailable.
    if (!load.status) {
        return CloudSyncLegalGate::unavailable;
    }
    // Either field alone holds sync back. An answer with both fields missing reads as false and
    // false, so it also asks for acceptance.
    if (load.status->requiresAcceptance || !load.status->acceptedCurrentDocuments) {
        return CloudSyncLegalGate::acceptanceRequired;
    }
    return CloudSyncLegalGate::accepted;
}

std::string legalVersionText(const std::string& version) {
    static constexpr std::array<const char*, 12> kMonths = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Only the first ten characters are examined, so a time after the date is dropped:
    // "2025-03-01T09:00" becomes "Last updated 1 Mar 2025". The length test comes first because it
    // keeps the indexes below in range.
    if (version.size() >= 10 && version[4] == '-' && version[7] == '-') {
        // Gives -1 at the first character that is not a digit, which then fails the range checks
        // below.
        auto digits = [&](std::size_t from, std::size_t count) {
            int value = 0;
            for (std::size_t i = from; i < from + count; ++i) {
                if (!std::isdigit(static_cast<unsigned char>(version[i]))) {
                    return -1;
                }
                value = value * 10 + (version[i] - '0');
            }
            return value;
        };
        const int year = digits(0, 4);
        const int month = digits(5, 2);
        const int day = digits(8, 2);
        static constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30,
                                                      31, 31, 30, 31, 30, 31};
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        // The month is checked before it indexes kDays. February has 29 there and is cut to 28
        // outside leap years: "2024-02-29" is shown as a date, "2025-02-29" falls through to
        // "Version 2025-02-29".
        if (year >= 0 && month >= 1 && month <= 12 && day >= 1 &&
            day <= (month == 2 && !leap ? 28 : kDays[month - 1])) {
            return "Last updated " + std::to_string(day) + " " + kMonths[month - 1] + " " +
                   std::to_string(year);
        }
    }
    return "Version " + version;
}

bool isOpenableLegalUrl(const std::string& address) {
    // A page the backend names is opened only over TLS, and only with a host.
    if (address.rfind("https://", 0) != 0 || address.size() <= 8) {
        return false;
    }
    const char first = address[8];
    return first != '/' && first != '?' && first != '#';
}

}  // namespace kestrova::cloud_account
