/*
 * Decides whether a text is a web address with a host, and passes only such addresses to the
 * opener, turning each kind of failure into one message.
 */
#include "features/settings_screen/services/external_link.h"

#include <algorithm>
#include <cctype>

namespace kestrova::settings {

namespace {

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    // The unsigned parameter matters: std::tolower is undefined for negative values other than
    // EOF.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

bool isWebAddress(std::string_view address) {
    const auto colon = address.find("://");
    if (colon == std::string_view::npos) {
        return false;
    }
    const std::string scheme = lowerAscii(address.substr(0, colon));
    if (scheme != "http" && scheme != "https") {
        return false;
    }
    const std::string_view rest = address.substr(colon + 3);
    const auto end = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, end);
    // A host, and no white space or control characters anywhere in the address.
    const bool clean = std::none_of(address.begin(), address.end(), [](char c) {
        // Without the cast, bytes of 0x80 and above could be negative and count as control
        // characters.
        return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F;
    });
    // What precedes the last @ is user information: "u:p@h:80/x" after the scheme gives the
    // authority "u:p@h:80" and the host part "h:80". A bare ":80" is refused below.
    const auto at = authority.rfind('@');
    const std::string_view host =
        at == std::string_view::npos ? authority : authority.substr(at + 1);
    return clean && !host.empty() && host.front() != ':';
}

std::string unableToOpenMessage(std::string_view address) {
    return "Unable to open " + std::string(address) + ".";
}

void openExternalLink(const std::string& address, const UrlOpener& opener,
                      std::function<void(const std::string& message)> showError,
                      std::weak_ptr<void> alive) {
    // Captures copies, because the opener may answer after this function has returned.
    auto fail = [address, showError, alive] {
        if (!alive.expired() && showError) {
            showError(unableToOpenMessage(address));
        }
    };
    if (!isWebAddress(address) || !opener) {
        fail();
        return;
    }
    try {
        opener(address, [fail](bool opened) {
            if (!opened) {
                fail();
            }
        });
    } catch (...) {
        fail();
    }
}

}  // namespace kestrova::settings
