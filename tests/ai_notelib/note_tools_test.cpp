// The note functions' result texts and what they record in the library and the registry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "notelib_fixture.h"

namespace kestrova::ai::testing {
namespace {

// Pins down the exact texts the note functions return, along with what each call leaves in the
// library and the registry. The constructor builds one set of folders and notes for the whole
// group, and each test calls a function and compares its JSON. Library and registry keep their
// state across the calls of a test, so source numbers and read logs depend on the order in which
// calls are made. The plan tests at the end need none of this and call updatePlan directly.
class NoteToolsTest : public ::testing::Test {
  protected:
    NoteToolsTest() {
        setenv("TZ", "UTC", 1);
        // Makes the C library pick up the changed zone, so the dates in the expected texts do not
        // depend on the machine.
        tzset();
        source->folders = {{1, "Work", std::nullopt},
                           {2, "Recipes", std::nullopt},
                           {3, "Empty", std::nullopt},
                           {4, "Big", std::nullopt},
                           {5, "Sub", 1}};
        source->notes = {note(10, "Plan", 1, 5), note(11, "Long", 1, 4), note(12, "Blank", 1, 3),
                         note(13, "Hub", 1, 2), note(14, "Pancakes", 2, 1)};
        // Position 3 is Hub and, further down, position 4 is Pancakes; adding notes at the end
        // leaves these positions alone.
        source->notes[3].isInsight = true;
        for (int i = 0; i < 40; ++i)
            source->notes.push_back(note(100 + i, "N" + std::to_string(i), 4, i));
        for (int i = 0; i < 5; ++i)
            source->folders.push_back({20 + i, "Kid" + std::to_string(i), 4});
        source->texts[10] = "# Plan\n- [ ] call the bank\nother";
        source->texts[11] = numberedText(100);
        // Three link styles: one to Plan, one back to Hub itself, and one to an id that is not in
        // the index.
        source->texts[13] =
            "see [[x|10]] and [me](kestrova://thought/13)\n"
            "kestrova://thought/999";
        source->notes[4].insightId = 13;
    }
    Json call(Task<Json> task) { return wait(std::move(task)); }

    std::shared_ptr<FakeNoteSource> source = std::make_shared<FakeNoteSource>();
    std::shared_ptr<AiEvidenceRegistry> registry = std::make_shared<AiEvidenceRegistry>();
    std::shared_ptr<AiNoteLibrary> library = std::make_shared<AiNoteLibrary>(source, registry);
    AiNoteTools tools{library, DateTime::utcFrom(2024, 2, 1, 12)};
};

TEST_F(NoteToolsTest, SearchTextsAndRecords) {
    EXPECT_EQ(call(tools.search({{"query", "   "}})).dump(),
              R"({"ok":false,"code":"invalid_query","recoverable":true,"result":"Give a short )"
              R"(query with the names or words to look for."})");
    EXPECT_EQ(call(tools.search({{"query", "zebra"}})).dump(),
              R"({"ok":true,"result":"No notes match \"zebra\". Try other words, a related )"
              R"(name, or list a folder."})");
    EXPECT_EQ(call(tools.search({{"query", "recipes"}}))["result"],
              "1 folder matches \"recipes\" by name:\nRecipes/ (1 note)\nList a folder to see "
              "what is inside it.\nNo note text matches \"recipes\".");

    // Note 10 comes twice and 999 is not in the index, so four hits shrink to two notes.
    source->hits = {{10, ""}, {14, "batter"}, {10, "again"}, {999, "hidden"}};
    const auto found = call(tools.search({{"query", "bank"}}));
    // Plan has text, so its matching line is shown with its number; Pancakes has none and appears
    // by path alone.
    EXPECT_EQ(found["result"],
              "2 notes match \"bank\":\n[source:1] Work/Plan:2: - [ ] call the bank\n"
              "[source:2] Recipes/Pancakes [source of Work/Hub]\n"
              "Each line is one line of a note. Read a note before answering from it.");
    EXPECT_EQ(found["notes"].size(), 2u);
    EXPECT_EQ(library->readLog(), (std::vector<std::int64_t>{10, 14}));
    EXPECT_EQ(library->searchLog().back().noteIds, (std::vector<std::int64_t>{10, 14}));
    EXPECT_TRUE(registry->explicitMarkers());
}

TEST_F(NoteToolsTest, ListPagesAndFailures) {
    const auto first = call(tools.list({{"folder", "Big"}}));
    const std::string text = first["result"];
    EXPECT_EQ(text.substr(0, text.find('\n')), "Big/: 5 folders, 40 notes");
    EXPECT_NE(text.find("\nBig/Kid0/ (0 notes)\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\nShowing 1-30 of 45. List again with offset 30 for more."));
    EXPECT_EQ(first["next_offset"], 30);
    // The page shows 5 folders and 25 notes, yet the notes field carries all 40.
    EXPECT_EQ(first["notes"].size(), 40u);
    EXPECT_EQ(first["notes"][0]["path"], "Big/N39");  // newest first

    const auto second = call(tools.list({{"folder", "Big"}, {"offset", 30}}));
    EXPECT_FALSE(second.contains("next_offset"));
    const std::string page = second["result"];
    // One line break for each of the 15 remaining entries; there is no closing line about more.
    EXPECT_EQ(std::count(page.begin(), page.end(), '\n'), 15);
    // An offset past the end is no error and gives just the heading.
    EXPECT_EQ(call(tools.list({{"folder", "Big"}, {"offset", 99}}))["result"],
              "Big/: 5 folders, 40 notes");
    EXPECT_EQ(call(tools.list({{"folder", "Empty"}}))["result"],
              "Empty/: 0 folders, 0 notes\nThis folder is empty.");
    // Without a folder argument the listing is of Home, where Sub is not counted because it lies
    // inside Work.
    EXPECT_TRUE(call(tools.list(Json::object()))["result"].get<std::string>().starts_with(
        "Home (holds every folder): 4 folders, 0 notes\n"));

    EXPECT_EQ(call(tools.list({{"folder", "Work/Plan"}}))["code"], "invalid_folder");
    const auto missing = call(tools.list({{"folder", "Nowhere"}}));
    EXPECT_EQ(missing["result"], "No folder at \"Nowhere\". List \"Home\" to see the top folders.");
    EXPECT_TRUE(library->listedFolder());
}

TEST_F(NoteToolsTest, ListBelowWithDates) {
    const auto all = call(tools.list({{"folder", "Work"}, {"recursive", true}}));
    EXPECT_EQ(all["result"],
              "Work/: 4 notes here and in its subfolders.\nSubfolders:\nWork/Sub/ (0 notes)\n"
              "Notes, newest first (1-4):\nWork/Plan (edited 2024-01-06)\n"
              "Work/Long (edited 2024-01-05)\nWork/Blank (edited 2024-01-04)\n"
              "Work/Hub (edited 2024-01-03) [insight]");
    const auto old = call(tools.list({{"folder", "Work"}, {"since_days", 7}}));
    // Seven days before 2024-02-01 is 2024-01-25. Nothing in Work is that recent, so the reply
    // names the newest date to help choose a wider span.
    EXPECT_EQ(old["result"],
              "Work/ has no notes edited since 2024-01-25. It has 4 notes in all; the newest was "
              "edited 2024-01-06.");
    // Zero days means no date filter, not an empty period.
    EXPECT_EQ(call(tools.list({{"folder", "Work"}, {"since_days", 0}}))["result"],
              call(tools.list({{"folder", "Work"}}))["result"]);
}

TEST_F(NoteToolsTest, ReadWindowsAndRecords) {
    const auto first = call(tools.read({{"path", "Work/Long"}}));
    const std::string text = first["result"];
    EXPECT_TRUE(text.starts_with("[source:1] Work/Long (lines 1-80 of 100)\n1: line 1\n"));
    EXPECT_TRUE(text.ends_with("\n80: line 80\n20 more lines. Read from line 81 to continue."));
    // A read shows at most 80 lines, so the next one starts at 81.
    EXPECT_EQ(first["next_from_line"], 81);
    // The line in the path is the start: 12 and the 79 lines after it end at 91.
    EXPECT_TRUE(
        call(tools.read({{"path", "Work/Long:12"}}))["result"].get<std::string>().starts_with(
            "[source:1] Work/Long (lines 12-91 of 100)"));
    // An explicit from_line wins over the line in the path.
    EXPECT_TRUE(call(tools.read({{"path", "Work/Long:12"}, {"from_line", 3}}))["result"]
                    .get<std::string>()
                    .starts_with("[source:1] Work/Long (lines 3-82 of 100)"));
    EXPECT_EQ(call(tools.read({{"path", "Work/Long"}, {"from_line", 7}, {"to_line", 2}}))["result"],
              "[source:1] Work/Long (lines 7-7 of 100)\n7: line 7\n93 more lines. Read from line 8 "
              "to continue.");
    const auto past = call(tools.read({{"path", "Work/Plan"}, {"from_line", 101}}));
    EXPECT_EQ(past["result"], "Work/Plan has 3 lines. Read from line 1 to 3.");
    EXPECT_EQ(past["code"], "invalid_range");
    EXPECT_EQ(registry->sources(), (std::vector<std::int64_t>{11}));  // not on invalid_range
    // The failed range still opened Plan, so the library lists it as read although the registry
    // gave it no number. That is why Blank gets number 2 below.
    EXPECT_EQ(library->readNotes(), (std::vector<std::int64_t>{11, 10}));

    EXPECT_EQ(call(tools.read({{"path", "Work/Blank"}}))["result"],
              "[source:2] Work/Blank: The note has 0 lines: no text, only its title. To add "
              "text, use propose_edit with command append.");
    EXPECT_EQ(call(tools.read({{"path", "Work"}}))["code"], "is_folder");
    EXPECT_EQ(call(tools.read({{"path", "Home"}}))["result"],
              "\"Home\" is a folder. List it to see its notes.");
    // The nearest paths are offered for a near miss, while "?" has no words to compare and gets
    // general advice.
    EXPECT_EQ(call(tools.read({{"path", "Work/Plans"}}))["result"],
              "No note at \"Work/Plans\". Closest: Work/Plan; Work/Long; Work/Blank.");
    EXPECT_EQ(call(tools.read({{"path", "?"}}))["result"],
              "No note at \"?\". Search for it, or list a folder.");
}

TEST_F(NoteToolsTest, ReadShowsLeadsAndOffersThem) {
    // The link to Hub itself and the one to the unknown id are not listed, which leaves Plan.
    // Pancakes is named as a source because its insightId points to Hub.
    EXPECT_EQ(call(tools.read({{"path", "Work/Hub"}}))["result"],
              "[source:1] Work/Hub (lines 1-2 of 2)\nKind: insight\n"
              "1: see [[x|10]] and [me](kestrova://thought/13)\n2: kestrova://thought/999"
              "\n\nLinks on these lines:\n1 → Work/Plan\n\nThis insight sums up other notes, its "
              "sources, newest first. The details are in them: read one for its details.\n"
              "- Recipes/Pancakes");
    // The loaded index is available here because the read above has already loaded it.
    const auto steps = library->nextSteps(*library->loadedIndex());
    ASSERT_EQ(steps.size(), 4u);
    // Links come first, then sources, and the general steps to search or answer come last.
    EXPECT_EQ(steps[0].path, "Work/Plan");
    EXPECT_EQ(steps[0].text, "linked from Hub");
    EXPECT_EQ(steps[1].text, "source of Hub");
    EXPECT_EQ(steps[2].kind, AiNextStepKind::search);
    EXPECT_EQ(steps[3].kind, AiNextStepKind::answer);
}

TEST_F(NoteToolsTest, OutlineTexts) {
    EXPECT_EQ(call(tools.outline({{"path", "Work/Plan"}}))["result"],
              "Work/Plan: 3 lines, created 2024-01-01, edited 2024-01-06\n1: # Plan\n"
              "Tasks: 1 (1 open, 0 done, 0 dropped)");
    EXPECT_EQ(call(tools.outline({{"path", "Work/Blank"}}))["result"],
              "Work/Blank: 0 lines, created 2024-01-01, edited 2024-01-04\nThe note has 0 lines: "
              "no text, only its title. To add text, use propose_edit with command append.");
    // An outline shows no note text to cite, so it assigns no source numbers.
    EXPECT_TRUE(registry->sources().empty());
}

TEST(PlanTest, StepsAreReadLenientlyAndCapped) {
    Json steps = Json::array();
    for (int i = 1; i <= 15; ++i)
        steps.push_back({{"step", " s" + std::to_string(i) + " "}, {"status", "done"}});
    std::vector<AiPlanStep> seen;
    const auto result =
        updatePlan({{"steps", steps}}, [&](std::vector<AiPlanStep> s) { seen = std::move(s); });
    // Steps past the twelfth are dropped, and the spaces around each step are trimmed.
    EXPECT_EQ(seen.size(), 12u);
    EXPECT_TRUE(result["result"].get<std::string>().ends_with("\n12. [done] s12"));

    // The empty step is skipped before numbering, so c becomes 3. The status "Done" is not
    // recognised because of its capital and falls back to pending. A null callback is allowed.
    EXPECT_EQ(updatePlan({{"steps", Json::parse(R"([{"step":"a","status":"done"},)"
                                                R"({"step":"b","status":"in_progress"},)"
                                                R"({"step":""},{"step":"c","status":"Done"}])")}},
                         nullptr)["result"],
              "Plan:\n1. [done] a\n2. [in_progress] b\n3. [pending] c");
    // When no step has text, nothing is left to plan and the call fails.
    EXPECT_EQ(updatePlan({{"steps", Json::parse(R"([{"status":"done"}])")}}, nullptr)["code"],
              "invalid_plan");
}

}  // namespace
}  // namespace kestrova::ai::testing
