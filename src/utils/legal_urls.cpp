/*
 * Joins the site's base address with a fixed path for each legal page, and a user id with two
 * document versions into one key. The page functions keep their strings in function-local statics,
 * so a returned reference outlives the call.
 */
#include "utils/legal_urls.h"

namespace kestrova::utils {
namespace {

std::string addressOf(std::string_view path) {
    // The base has no trailing slash, so the path must begin with one.
    std::string out(KestrovaLegalUrls::kBaseAddress);
    out += path;
    return out;
}

}  // namespace

const std::string& KestrovaLegalUrls::terms() {
    static const std::string url = addressOf("/terms");
    return url;
}
const std::string& KestrovaLegalUrls::privacy() {
    static const std::string url = addressOf("/privacy");
    return url;
}
const std::string& KestrovaLegalUrls::aiDataProcessing() {
    static const std::string url = addressOf("/ai-data-processing");
    return url;
}
const std::string& KestrovaLegalUrls::legalUpdates() {
    static const std::string url = addressOf("/legal-updates");
    return url;
}
const std::string& KestrovaLegalUrls::refundPolicy() {
    static const std::string url = addressOf("/refund-policy");
    return url;
}
const std::string& KestrovaLegalUrls::gdpr() {
    static const std::string url = addressOf("/gdpr");
    return url;
}

// A new terms or privacy version gives the same user a new key: u1 with versions 3 and 2 gives
// u1:3:2.
std::string legalPromptKey(std::string_view userId, std::string_view termsVersion,
                           std::string_view privacyVersion) {
    std::string key(userId);
    key += ':';
    key += termsVersion;
    key += ':';
    key += privacyVersion;
    return key;
}

}  // namespace kestrova::utils
