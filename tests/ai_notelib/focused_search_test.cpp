// The middle tier's search: excerpts around the matching line, sized to the result allowance.
#include <gtest/gtest.h>

#include "features/ai/harness/tools/ai_json_text.h"
#include "notelib_fixture.h"

namespace kestrova::ai::testing {
namespace {

// Checks how a focused search turns the hits of an in-memory source into numbered excerpts that
// fit an allowance counted in units of JSON text. The constructor stores notes whose matching line
// sits at a known place; a test then sets the hits, runs a search and inspects the result. Source,
// registry and library are shared with the tools, so the tests can also see which notes were
// numbered and which count as read.
class FocusedSearchTest : public ::testing::Test {
  protected:
    FocusedSearchTest() {
        source->notes = {note(1, "Long"), note(2, "Short"), note(3, "Empty"), note(4, "Wide")};
        std::string longText;
        for (int i = 1; i <= 60; ++i)
            longText += (i == 40 ? "the bank match" : "filler " + std::to_string(i)) + "\n";
        source->texts[1] = longText;
        // Note 3 gets no text at all, which is what yields the "(no note text)" entry.
        source->texts[2] = "intro\nthe bank is here\nend";
        std::string wide;
        for (int i = 1; i <= 50; ++i)
            wide += (i == 40 ? "bank" : std::string(800, 'w')) + "\n";
        source->texts[4] = wide;
    }
    Json search(int allowance) {
        return wait(tools.focusedSearch(Json{{"query", "bank"}}, allowance));
    }

    std::shared_ptr<FakeNoteSource> source = std::make_shared<FakeNoteSource>();
    std::shared_ptr<AiEvidenceRegistry> registry = std::make_shared<AiEvidenceRegistry>();
    std::shared_ptr<AiNoteLibrary> library = std::make_shared<AiNoteLibrary>(source, registry);
    AiNoteTools tools{library, DateTime::utcFrom(2024, 2, 1)};
};

TEST_F(FocusedSearchTest, ExcerptsAroundTheMatchWithinTheAllowance) {
    source->hits = {{1, ""}, {2, ""}, {3, ""}};
    const auto result = search(6000);
    const std::string text = result["result"];
    EXPECT_TRUE(
        text.starts_with("Relevant note excerpts:\n\n[source:1] Long (excerpt, lines "
                         "37-50 of 60)\n37: filler 37\n"));
    EXPECT_NE(text.find("\n\n[source:2] Short (excerpt, lines 1-3 of 3)\n1: intro\n2: the bank "
                        "is here\n3: end\n\n[source:3] Empty (no note text)"),
              std::string::npos);
    EXPECT_EQ(result["notes"].size(), 3u);
    EXPECT_LE(*jsonTextUnits(result), 6000u);
    EXPECT_EQ(registry->readInOrder(), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(library->readNotes(), (std::vector<std::int64_t>{1, 2, 3}));
}

TEST_F(FocusedSearchTest, GrowthPerExcerptStaysWithinItsCap) {
    std::string text200;
    for (int i = 1; i <= 100; ++i)
        text200 += (i == 50 ? "bank " : "") + std::string(200, 'a') + "\n";
    for (int i = 0; i < 3; ++i)
        source->texts[10 + i] = text200;
    source->notes.push_back(note(10, "A"));
    source->notes.push_back(note(11, "B"));
    source->notes.push_back(note(12, "C"));
    source->hits = {{10, ""}, {11, ""}, {12, ""}};
    auto text = std::string("Relevant note excerpts:");
    const auto result = search(100000);
    ASSERT_EQ(result["notes"].size(), 3u);
    // Each excerpt grows the result's JSON text by at most the 2400 of room and 4.
    Json partial = {{"ok", true}, {"result", text}, {"notes", Json::array()}};
    const std::string all = result["result"];
    std::size_t at = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        // The note's entry goes in before the first measurement, so the growth counts the
        // excerpt's text alone.
        partial["notes"].push_back(result["notes"][i]);
        const std::size_t before = *jsonTextUnits(partial);
        at = all.find("\n\n[source:", at + 1);
        const std::size_t next = all.find("\n\n[source:", at + 1);
        // For the last excerpt there is no next marker, and the slice runs to the end of the text.
        text += all.substr(at, next == std::string::npos ? std::string::npos : next - at);
        partial["result"] = text;
        const std::size_t growth = *jsonTextUnits(partial) - before;
        EXPECT_LE(growth, 2404u);
        // The lower bound shows the room is really used: a line costs a little over 200 units, so
        // an excerpt stops about one line short of the cap.
        EXPECT_GE(growth, 2200u);
    }
}

TEST_F(FocusedSearchTest, StartsAtTheMatchWhenContextCrowdsItOut) {
    source->hits = {{4, ""}};
    EXPECT_TRUE(search(6000)["result"].get<std::string>().starts_with(
        "Relevant note excerpts:\n\n[source:1] Wide (excerpt, lines 40-"));
}

TEST_F(FocusedSearchTest, NothingFoundOrNothingFits) {
    EXPECT_EQ(search(6000)["result"], "No matching note excerpts.");
    source->hits = {{2, ""}, {1, ""}};
    const auto tight = search(150);
    EXPECT_EQ(tight["result"], "Matching notes did not fit in the retrieval window.");
    EXPECT_FALSE(tight.contains("notes"));
    EXPECT_TRUE(registry->readInOrder().empty());
    // Of the two hits just one took a number, and neither entered the read list.
    EXPECT_EQ(registry->sources().size(), 1u);  // numbered, not read
}

}  // namespace
}  // namespace kestrova::ai::testing
