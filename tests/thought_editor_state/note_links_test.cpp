// Link rules as tables: citation numbers of addresses, completing typed web addresses, and the
// back and forward stacks of in-place navigation.
#include <gtest/gtest.h>

#include "features/thought_editor/state/note_links.h"

namespace kestrova::thought_editor {
namespace {

TEST(NoteLinks, CitationIndexFromUriTable) {
    const std::vector<std::pair<std::string, std::optional<int>>> cases = {
        {"kestro-citation:3", 3},
        {"kestro-citation://3", 3},
        {"kestro-citation:/3", 3},
        {"https://kestro-citation/3", 3},
        {"https://kestro-citation:7", 7},
        {"http://kestro-citation/12/more", 12},
        {"https://example.org/3", std::nullopt},
        {"kestro-citation:x", std::nullopt},
        {"https://kestro-citation/", std::nullopt},
        {"kestrova://thought/3", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [uri, expected] : cases) {
        EXPECT_EQ(citationIndexFromUri(uri), expected) << uri;
    }
}

TEST(NoteLinks, NormalizeWebAddressTable) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"example.org", "https://example.org"},
        {"  example.org/a?b=1 ", "https://example.org/a?b=1"},
        {"http://example.org", "http://example.org"},
        {"HTTPS://Example.org/x", "https://Example.org/x"},
        {"ftp://example.org", std::nullopt},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {"https://", std::nullopt},
        {"javascript://alert(1)", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(normalizeWebAddress(text), expected) << text;
    }
}

TEST(NoteLinks, BackAndForwardStacks) {
    NoteNavigationStacks stacks;
    EXPECT_FALSE(stacks.navigate(1, 1));  // the open note itself
    EXPECT_FALSE(stacks.canGoBack());
    // A -> B -> C, back twice, then D.
    EXPECT_TRUE(stacks.navigate(1, 2));
    EXPECT_TRUE(stacks.navigate(2, 3));
    EXPECT_EQ(stacks.back(3), 2);
    EXPECT_EQ(stacks.back(2), 1);
    EXPECT_FALSE(stacks.back(1));
    EXPECT_EQ(stacks.forwardStack(), (std::vector<std::int64_t>{3, 2}));
    EXPECT_EQ(stacks.forward(1), 2);
    EXPECT_EQ(stacks.back(2), 1);
    EXPECT_TRUE(stacks.navigate(1, 4));
    EXPECT_FALSE(stacks.canGoForward());
    EXPECT_EQ(stacks.backStack(), (std::vector<std::int64_t>{1}));
    stacks.clear();
    EXPECT_FALSE(stacks.canGoBack());
}

}  // namespace
}  // namespace kestrova::thought_editor
