/*
 * Checks address detection, mailto comparison and Markdown flattening with tables of input and
 * expected result. The cases mark the boundary between text that is exactly an address and text
 * that merely contains one.
 */
#include "utils/email_addresses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrova::utils {
namespace {

// Keeps the addresses in the order found and drops the offsets, which have their own test below.
std::vector<std::string> addressesIn(std::string_view text) {
    std::vector<std::string> out;
    for (const auto& m : findEmailAddresses(text)) {
        out.push_back(m.address);
    }
    return out;
}

TEST(EmailAddresses, FindsAddressesByTheirBoundaries) {
    struct Case {
        const char* text;
        std::vector<std::string> found;
    };
    const Case cases[] = {
        {"Write to ana@example.com.", {"ana@example.com"}},
        {"ana@example.c", {}},                          // last label of one letter
        {"root@localhost", {}},                         // no dot in the domain
        {"path/ana@example.com", {}},                   // glued to a slash
        {"xana@example.com", {"xana@example.com"}},     // the letter belongs to the local part
        {"mail:ana@example.com", {"ana@example.com"}},  // a colon is a boundary
        {"ana@example.com-x", {}},                      // followed by a hyphen
        {"ana@example.com@b", {}},
        {"a.b+tag@sub.example.org and c_d@ex.io", {"a.b+tag@sub.example.org", "c_d@ex.io"}},
        {"josé@exämple.de", {"josé@exämple.de"}},
        {"ana@example.c0m", {}},  // the final label is letters only
        {".ana@example.com", {}},
        {"no address here", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(addressesIn(c.text), c.found) << c.text;
    }
}

// In UTF-8 "é" takes two bytes and the space one, so the address starts at byte 3, although it is
// the third character. It is 15 bytes long and end is exclusive, which gives 18.
TEST(EmailAddresses, OffsetsAreBytesIntoTheText) {
    const std::string text = "é ana@example.com";
    const auto found = findEmailAddresses(text);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(text.substr(found[0].start, found[0].end - found[0].start), "ana@example.com");
}

// Letter case, surrounding spaces and a percent-encoded "@" make no difference to the match. A
// query such as "?subject=hi" does, because the link then holds more than the address. "mailto"
// without its colon is no link, even against an empty address.
TEST(EmailAddresses, MailtoTest) {
    struct Case {
        const char* link;
        const char* address;
        bool expected;
    };
    const Case cases[] = {
        {"mailto:Ana@Example.com", "ana@example.com", true},
        {"  MAILTO:ana@example.com ", "ana@example.com", true},
        {"mailto:ana%40example.com", "ana@example.com", true},
        {"mailto:ana@example.com?subject=hi", "ana@example.com", false},
        {"mailto:ana%4@example.com", "ana@example.com", false},  // malformed escape
        {"https://ana@example.com", "ana@example.com", false},
        {"mailto:bob@example.com", "ana@example.com", false},
        {"mailto", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isMailtoLinkForAddress(c.link, c.address), c.expected) << c.link;
    }
}

// A link is flattened when its label and its target are the same address, ignoring case. A label
// with other words, a query, or angle brackets around more than one address must come back
// unchanged, since flattening would lose information.
TEST(EmailAddresses, MarkdownRulesFlattenOnlyLinksThatAreTheAddress) {
    struct Case {
        const char* markdown;
        const char* expected;
    };
    const Case cases[] = {
        {"Ask [ana@example.com](mailto:ANA@example.com) now", "Ask ana@example.com now"},
        {"[write to us](mailto:ana@example.com)", "[write to us](mailto:ana@example.com)"},
        {"[ana@example.com](mailto:ana@example.com?subject=x)",
         "[ana@example.com](mailto:ana@example.com?subject=x)"},
        {"<ana@example.com> and <mailto:bob@example.org>", "ana@example.com and bob@example.org"},
        {"<ana@example.com, bob@example.org>", "<ana@example.com, bob@example.org>"},
        {"<x ana@example.com>", "<x ana@example.com>"},
        {"<ana@localhost>", "<ana@localhost>"},
        {"no at sign <here>", "no at sign <here>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(flattenEmailLinks(c.markdown), c.expected) << c.markdown;
    }
}

}  // namespace
}  // namespace kestrova::utils
