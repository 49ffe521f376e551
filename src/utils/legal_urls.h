// Links to the legal pages on the public website, and the key that identifies one
// legal-acceptance prompt.
#pragma once

#include <string>
#include <string_view>

namespace kestrova::utils {

struct KestrovaLegalUrls {
    static constexpr std::string_view kBaseAddress = "https://kestrova.app";

    // Each built once at first use and shared.
    static const std::string& terms();
    static const std::string& privacy();
    static const std::string& aiDataProcessing();
    static const std::string& legalUpdates();
    static const std::string& refundPolicy();
    static const std::string& gdpr();
};

// "<user id>:<terms version>:<privacy version>".
std::string legalPromptKey(std::string_view userId, std::string_view termsVersion,
                           std::string_view privacyVersion);

}  // namespace kestrova::utils
