#include "features/thought_editor/view/link_policy.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace kestrova::thought_editor::view {

namespace {

// The scheme in lower case, or "" when the text has none (RFC 3986: letter, then letters,
// digits, "+", "-", ".", then ":").
std::string schemeOf(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 ||
        !std::isalpha(static_cast<unsigned char>(url[0]))) {
        return {};
    }
    std::string scheme;
    for (char c : url.substr(0, colon)) {
        // The character tests take an unsigned char value; a negative char from a UTF-8 byte would
        // be undefined behaviour.
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') {
            return {};
        }
        scheme.push_back(static_cast<char>(std::tolower(u)));
    }
    return scheme;
}

}  // namespace

LinkOpening linkOpeningFor(std::string_view url) {
    std::string_view trimmed = url;
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.front()))) {
        trimmed.remove_prefix(1);
    }
    if (trimmed.empty()) {
        return LinkOpening::ignore;
    }
    const std::string scheme = schemeOf(trimmed);
    static constexpr std::array<std::string_view, 3> outside{"http", "https", "mailto"};
    static constexpr std::array<std::string_view, 3> inside{"kestrova", "kestro-citation",
                                                            "kestrova-media"};
    if (std::find(outside.begin(), outside.end(), scheme) != outside.end()) {
        return LinkOpening::external;
    }
    if (std::find(inside.begin(), inside.end(), scheme) != inside.end()) {
        return LinkOpening::internal;
    }
    return LinkOpening::askFirst;
}

std::string openableLinkAddress(std::string_view url) {
    std::string_view trimmed = url;
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.front()))) {
        trimmed.remove_prefix(1);
    }
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back()))) {
        trimmed.remove_suffix(1);
    }
    std::string address(trimmed);
    if (address.empty() || !schemeOf(address).empty()) {
        return address;
    }
    if (address.find("://") == std::string::npos) {
        return (address.find('@') != std::string::npos ? "mailto:" : "https://") + address;
    }
    return address;
}

}  // namespace kestrova::thought_editor::view
