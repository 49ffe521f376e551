// The link scanners against the backtracking patterns they stand in for: same matches on
// crafted and random texts, and hostile texts (open brackets by the ten thousand) read whole.
#include <gtest/gtest.h>

#include <random>

#include "core/text/regex.h"
#include "document/conversions.h"
#include "document/link_scanners.h"
#include "document/markdown_extensions.h"

namespace kestrova::thought_editor {
namespace {

using text::Regex;
using text::RegexOptions;
using text::RegexSyntax;

// Compiles each pattern on its first use and keeps it for the whole run, so the random rounds
// below don't rebuild it every time. The map owns the objects through pointers, so a returned
// reference stays good when more patterns are added.
const Regex& ecma(const char* pattern) {
    static std::map<std::string, std::unique_ptr<Regex>> made;
    auto& r = made[pattern];
    if (!r) {
        r = std::make_unique<Regex>(pattern, RegexOptions{.syntax = RegexSyntax::EcmaScript});
    }
    return *r;
}

// Each found link written as <start,end|label|target|image> so both sides print alike.
std::string viaScanner(std::string (*scan)(std::string_view, const LinkScanReplacer&),
                       std::string_view text) {
    return scan(text, [](const LinkScanMatch& m) {
        return "<" + std::to_string(m.start) + "," + std::to_string(m.end) + "|" +
               std::string(m.label) + "|" + std::string(m.target) + "|" + (m.image ? "!" : "") +
               ">";
    });
}

// The three numbers are capture groups. Group 0 would be the whole match, so a 0 for target or
// image is free to mean that the pattern has no such group, and that field prints empty.
std::string viaRegex(const Regex& r, std::string_view text, int label, int target, int image) {
    return r.replaceAllWith(text, [&](const text::RegexMatch& m) {
        return "<" + std::to_string(m.start()) + "," + std::to_string(m.end()) + "|" +
               std::string(m.group(label)) + "|" + (target ? std::string(m.group(target)) : "") +
               "|" + (image && !m.group(image).empty() ? "!" : "") + ">";
    });
}

// A single "]" belongs to the label unless another follows it: "[[a]b]]" gives "a]b", "[[x]]]"
// leaves its last bracket outside, and "[[]]" has no label to match.
const char* kWiki = R"(\[\[((?:[^\]]|\](?!\]))+)\]\])";
const char* kInternal = R"((!?)\[((?:[^\]\\]|\\.)+?)\]\((kestrova:\/\/thought\/[^)]+)\))";
// Here the label may be empty, a "!" in front rules the match out, and group 2 is the bare id. The
// id must run right up to ")", so "12a" is no match.
const char* kNoteId =
    R"((?<!!)\[((?:[^\]\\]|\\.)*)\]\(kestrova://thought/([0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}|\d+)\))";

void expectSameAsPatterns(const std::string& t) {
    EXPECT_EQ(viaScanner(replaceWikiLinks, t), viaRegex(ecma(kWiki), t, 1, 0, 0)) << t;
    EXPECT_EQ(viaScanner(replaceInternalLinks, t), viaRegex(ecma(kInternal), t, 2, 3, 1)) << t;
    EXPECT_EQ(viaScanner(replaceNoteIdLinks, t), viaRegex(ecma(kNoteId), t, 1, 2, 0)) << t;
}

TEST(LinkScanners, FindWhatThePatternsFound) {
    const std::string id = "0b6f4c2e-1a2b-4c3d-8e9f-a0b1c2d3e4f5";
    for (const std::string& t : std::vector<std::string>{
             "[[a]] [[b|c]] [[]] [[x]]] [[[y]] [[a]b]] [[a\n]]",
             "[a](kestrova://thought/x) ![i](kestrova://thought/y) [](kestrova://thought/z)",
             "[a\\]b](kestrova://thought/x) [a\\\nb](kestrova://thought/x) "
             "[x](kestrova://thought/)",
             "[a](kestrova://thought/x)![b](kestrova://thought/y)[[c](kestrova://thought/z)",
             "[l](kestrova://thought/" + id +
                 ") ![l](kestrova://thought/12) [](kestrova://thought/7)",
             "[l](kestrova://thought/" + id +
                 "x) [l](kestrova://thought/12a) [[a](kestrova://thought/3)",
             "[a\xE2\x80\xA8](kestrova://thought/1) [\\\xE2\x80\xA8](kestrova://thought/1) [a\\",
         }) {
        expectSameAsPatterns(t);
    }
    // Random texts from the characters that matter.
    const std::vector<std::string> pieces{"[",  "]",  "(",  ")", "!",
                                          "\\", "\n", "x",  "|", "](kestrova://thought/",
                                          "12", id,   "[[", "]]"};
    // The fixed seed gives the same texts on each run, so a failing one can be found again. A text
    // has 0 to 23 pieces, so the empty text can occur too.
    std::mt19937 rng(60);
    for (int round = 0; round < 3000; ++round) {
        std::string t;
        const int n = static_cast<int>(rng() % 24);
        for (int i = 0; i < n; ++i) {
            t += pieces[rng() % pieces.size()];
        }
        expectSameAsPatterns(t);
        // A failed EXPECT doesn't end the test, so without this a single difference could print
        // thousands of long texts.
        if (HasFailure()) {
            return;
        }
    }
}

TEST(LinkScanners, HostileBracketRunsReadWhole) {
    std::string opens(50'000, '[');
    std::string pairs;
    for (int i = 0; i < 50'000; ++i) {
        pairs += "](";
    }
    for (const std::string& t :
         {opens + "x" + pairs, opens + "x" + pairs + "kestrova://thought/", "[[" + opens + "x",
          opens + "x](kestrova://thought/" + std::string(50'000, 'y'),
          std::string(100'000, '\\') + "]"}) {
        const Document d = markdownToDocument(t);
        ASSERT_FALSE(d.empty());
        // None of these texts holds a complete link, so an unchanged length shows that nothing was
        // rewritten.
        EXPECT_EQ(wikiLinksToMarkdownLinks(t).size(), t.size());
        EXPECT_EQ(internalLinksToWikiLinks(t).size(), t.size());
        EXPECT_EQ(labelCitations(t).size(), t.size());
    }
}

}  // namespace
}  // namespace kestrova::thought_editor
