// The wiki-link trigger's edge cases as a table.
#include <gtest/gtest.h>

#include "core/text/utf.h"
#include "features/thought_editor/state/wiki_link_trigger.h"

namespace kestrova::thought_editor {
namespace {

TEST(WikiLinkTrigger, Table) {
    struct Case {
        std::string text;
        long base;
        long extent;
        bool composing;
        std::optional<WikiLinkTrigger> expected;
    };
    const std::vector<Case> cases = {
        {"[[", 2, 2, false, WikiLinkTrigger{0, ""}},
        {"see [[Plan", 10, 10, false, WikiLinkTrigger{4, "Plan"}},
        {"[[a]] and [[b", 13, 13, false, WikiLinkTrigger{10, "b"}},
        {"[[ Plan", 7, 7, false, std::nullopt},         // starts with a space
        {"[[Plan]] x", 10, 10, false, std::nullopt},    // a closed link before the caret
        {"[[Plan\nnext", 11, 11, false, std::nullopt},  // the line after an unclosed "[["
        {"[[Plan", 2, 6, false, std::nullopt},          // expanded selection
        {"[[Plan", 6, 6, true, std::nullopt},           // composing
        {"[", 1, 1, false, std::nullopt},
        {"[[Plan", 7, 7, false, std::nullopt},                  // past the end
        {"[[Plan]]", 6, 6, false, WikiLinkTrigger{0, "Plan"}},  // brackets after the caret
        {"[[Café", 6, 6, false, WikiLinkTrigger{0, "Café"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " @" + std::to_string(c.extent));
        EXPECT_EQ(findWikiLinkTrigger(text::toUtf16(c.text), c.base, c.extent, c.composing),
                  c.expected);
    }
}

}  // namespace
}  // namespace kestrova::thought_editor
