/*
 * Finds e-mail addresses in text and turns markdown links that only repeat their own address into
 * plain text. The search and the autolink rule share one address pattern, so they agree on what an
 * address is, while the mailto rule compares a link's decoded target with its label instead. A
 * rewrite callback returns the whole match when its test fails, which leaves that link as it was.
 */
#include "utils/email_addresses.h"

#include "core/text/case.h"
#include "core/text/percent.h"
#include "core/text/whitespace.h"

namespace kestrova::utils {
namespace {

const text::Regex& mailtoLinkPattern() {
    // Group 1 is the label and group 2 the target. The target stops at the first space or ")", so
    // a link with a title after the address does not match.
    static const text::Regex pattern(R"(\[([^\[\]\n]+)\]\(\s*(mailto:[^)\s]+)\s*\))");
    return pattern;
}

const text::Regex& autolinkPattern() {
    static const text::Regex pattern(R"(<(?:mailto:)?([^<>\s@]+@[^<>\s]+)>)");
    return pattern;
}

}  // namespace

const text::Regex& emailAddressPattern() {
    static const text::Regex pattern(
        R"((?<![\p{L}\p{N}._%+@/-])[\p{L}\p{N}_%+-][\p{L}\p{N}._%+-]*@[\p{L}\p{N}-]+(?:\.[\p{L}\p{N}-]+)*\.\p{L}{2,}(?![\p{L}\p{N}@-]))");
    return pattern;
}

std::vector<EmailAddressMatch> findEmailAddresses(std::string_view text) {
    std::vector<EmailAddressMatch> found;
    if (text.find('@') == std::string_view::npos) {
        return found;
    }
    for (const text::RegexMatch& m : emailAddressPattern().findAll(text)) {
        found.push_back({m.start(), m.end(), std::string(m.group())});
    }
    return found;
}

bool isMailtoLinkForAddress(std::string_view link, std::string_view address) {
    constexpr std::string_view kScheme = "mailto:";
    const std::string_view trimmed = text::trim(link);
    if (trimmed.size() < kScheme.size() ||
        !text::equalsIgnoreCase(trimmed.substr(0, kScheme.size()), kScheme)) {
        return false;
    }
    const std::string_view rest = trimmed.substr(kScheme.size());
    // A query such as ?subject=Hi carries more than the address, and flattening the link would
    // lose it.
    if (rest.find('?') != std::string_view::npos) {
        return false;
    }
    const std::optional<std::string> decoded = text::percentDecode(rest);
    if (!decoded) {
        return false;
    }
    return text::toLower(*decoded) == text::toLower(text::trim(address));
}

std::string applyMailtoLinkRule(std::string_view markdown) {
    return mailtoLinkPattern().replaceAllWith(markdown, [](const text::RegexMatch& m) {
        if (isMailtoLinkForAddress(m.group(2), m.group(1))) {
            return std::string(m.group(1));
        }
        return std::string(m.group());
    });
}

std::string applyEmailAutolinkRule(std::string_view markdown) {
    return autolinkPattern().replaceAllWith(markdown, [](const text::RegexMatch& m) {
        const std::string_view inner = m.group(1);
        const std::optional<text::RegexMatch> first = emailAddressPattern().search(inner);
        if (first && first->start() == 0 && first->end() == inner.size()) {
            return std::string(inner);
        }
        return std::string(m.group());
    });
}

std::string flattenEmailLinks(std::string_view markdown) {
    if (markdown.find('@') == std::string_view::npos) {
        return std::string(markdown);
    }
    return applyEmailAutolinkRule(applyMailtoLinkRule(markdown));
}

}  // namespace kestrova::utils
