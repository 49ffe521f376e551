// E-mail addresses in the user's text: the one address pattern, the search for addresses, the
// mailto test and the two markdown rules that show links merely pointing at an address as the
// bare address.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/regex.h"

namespace kestrova::utils {

// Case-sensitive, Unicode-aware: not preceded by a letter, digit or . _ % + @ / -; a local part,
// "@", dot-separated domain labels, a final label of at least two letters; not followed by a
// letter, digit, "@" or "-".
const text::Regex& emailAddressPattern();

struct EmailAddressMatch {
    std::size_t start = 0;  // byte offsets into the searched text
    std::size_t end = 0;
    std::string address;
    bool operator==(const EmailAddressMatch&) const = default;
};

// Every address in `text`, in order; a text without "@" is not searched at all.
std::vector<EmailAddressMatch> findEmailAddresses(std::string_view text);

// True when `link` (trimmed) is "mailto:" (any case) followed by a percent-encoded `address` in
// any letter case, without a query. Malformed escapes give false.
bool isMailtoLinkForAddress(std::string_view link, std::string_view address);

// "[text](mailto:target)" becomes "text" when the target is a mailto link for that very text.
std::string applyMailtoLinkRule(std::string_view markdown);
// "<address>" and "<mailto:address>" become the bare address when the bracket holds exactly one.
std::string applyEmailAutolinkRule(std::string_view markdown);
// Both rules, mailto links first, and only when the markdown contains "@".
std::string flattenEmailLinks(std::string_view markdown);

}  // namespace kestrova::utils
