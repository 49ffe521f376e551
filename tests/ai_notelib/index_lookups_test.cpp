// Lookups over a hand-built index: references to notes and folders, the outline, folder names
// for a query, closest paths and references copied from results.
#include <gtest/gtest.h>

#include "notelib_fixture.h"

namespace kestrova::ai::testing {
namespace {

// Builds the small index that most of these tests query, with traps placed in it: two notes with
// one title, a title containing colons, a title that looks like an id, and a folder whose name
// merely contains another's. The tests resolve references, folders and links against it and
// compare ids, with an empty optional standing for no match. The outline test builds its own
// larger index, and the last test works on the lines of plain texts without an index.
std::shared_ptr<const AiNoteIndex> sampleIndex() {
    std::vector<AiFolderEntry> folders = {{1, "Work", std::nullopt},
                                          {2, "Recipes", std::nullopt},
                                          {3, "Old recipes", std::nullopt},
                                          {4, "Network", std::nullopt},
                                          {5, "Sub", 1}};
    std::vector<AiNoteEntry> notes = {note(12, "Plan", 1),     note(13, "Plan", 5),
                                      note(14, "Budget", 1),   note(15, "Time: 10:30", 1),
                                      note(16, "Pancakes", 2), note(17, "thought:99", 2)};
    // Position 2 is Budget and position 4 is Pancakes, which becomes a source of Budget.
    notes[2].isInsight = true;
    notes[4].insightId = 14;
    return std::make_shared<const AiNoteIndex>(folders, notes);
}

TEST(IndexLookupsTest, NoteReferences) {
    const auto index = sampleIndex();
    // Titles and paths ignore case, outer spaces, a leading home, a slash look-alike and the .md
    // ending. The id form is case-sensitive. A title shared by two notes resolves to none, so the
    // path is needed to tell them apart.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {"thought:12", 12},
        {"[12]", 12},
        {"[thought:12]", 12},
        {"thought:99", std::nullopt},  // an id form is never tried as a title
        {"Thought:12", std::nullopt},
        {"Plan", std::nullopt},  // two notes share the title
        {"Work/Plan", 12},
        {" home / Work ∕ Sub/Plan.md ", 13},
        {"budget", 14},
        {"Work/Time: 10:30", 15},
    };
    for (const auto& [ref, id] : cases) {
        const auto* n = index->findNote(ref);
        EXPECT_EQ(n ? std::optional(n->id) : std::nullopt, id) << ref;
    }
}

TEST(IndexLookupsTest, ReferencesWithLinesAndDecorations) {
    const auto index = sampleIndex();
    struct Case {
        std::string ref;
        std::optional<std::int64_t> id;
        std::optional<int> line;
    };
    // The whole reference is matched before a line number is split off: "10:30" stays part of the
    // title, and only the extra ":4" becomes a line. A suffix that is no number is dropped, and
    // without a note no line is returned either.
    const std::vector<Case> cases = {
        {"[source:3] Work/Budget [insight]", 14, std::nullopt},
        {"Recipes/Pancakes [source of Work/Budget]", 16, std::nullopt},
        {"Work/Plan (edited 2024-03-07)", 12, std::nullopt},
        {"Work/Plan:12: - [ ] call the bank", 12, 12},
        {"Work/Plan:abc", 12, std::nullopt},
        {"Work/Time: 10:30", 15, std::nullopt},
        {"Work/Time: 10:30:4", 15, 4},
        {"Nothing here:3", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto [line, n] = index->resolveWithLine(c.ref);
        EXPECT_EQ(n ? std::optional(n->id) : std::nullopt, c.id) << c.ref;
        EXPECT_EQ(line, c.line) << c.ref;
    }
}

TEST(IndexLookupsTest, FoldersByPathAndName) {
    const auto index = sampleIndex();
    for (const std::string home : {"", "Home", "home", "/", "./"})
        EXPECT_EQ(index->folderAt(home)->folderId, std::nullopt) << home;
    EXPECT_FALSE(index->folderAt("Work/ (3 notes)"));
    // findFolder strips the note count that listings add to a folder, while folderAt wants the
    // plain path.
    EXPECT_EQ(index->findFolder("Work/ (3 notes)")->folderId, 1);
    EXPECT_EQ(index->findFolder("Work (1 note)")->folderId, 1);
    EXPECT_EQ(index->foldersNamed("recipes"), (std::vector<std::int64_t>{2, 3}));
    // Whole words are compared, so "work" does not bring up Network.
    EXPECT_EQ(index->foldersNamed("my work notes"), (std::vector<std::int64_t>{1}));
    // Notes 12, 14 and 15 lie in Work itself and 13 in Sub below it, which makes 4.
    EXPECT_EQ(index->noteCountBelow(1), 4);
    EXPECT_EQ(index->noteCountBelow(std::nullopt), 6);
    EXPECT_EQ(index->noteCountBelow(2), 2);
    EXPECT_TRUE(index->isInFolder(13, 1));
    EXPECT_FALSE(index->isInFolder(16, 1));
}

TEST(IndexLookupsTest, ClosestPathsAndLinks) {
    const auto index = sampleIndex();
    // Work/Budget shares two words with the query; "plans" is not the same word as Plan.
    EXPECT_EQ(index->closestPaths("work plans budget").front(), "Work/Budget");
    EXPECT_TRUE(index->closestPaths("a / b - c").empty());
    EXPECT_EQ(index->resolveLinkTarget("%31%34", ""), 14);
    EXPECT_EQ(index->resolveLinkTarget("%zz", "Pancakes"), 16);
    // Unlike findNote, a link label that fits two notes settles for the first one.
    EXPECT_EQ(index->resolveLinkTarget("not-an-id", "plan"), 12);  // first in index order
    EXPECT_EQ(index->resolveLinkTarget("%zz", ""), std::nullopt);
}

TEST(IndexLookupsTest, OutlineStopsAtFortyFolders) {
    std::vector<AiFolderEntry> folders;
    for (int i = 1; i <= 45; ++i)
        folders.push_back({i, "F" + std::to_string(100 + i), std::nullopt});
    for (int i = 46; i <= 48; ++i)
        folders.push_back({i, "Kid" + std::to_string(i), 1});
    const AiNoteIndex index(folders, {});
    const auto outline = index.outline();
    EXPECT_EQ(outline.folders.size(), 40u);
    // 45 top folders less the 40 shown leaves 5; the three subfolders are counted on their parent
    // instead.
    EXPECT_EQ(outline.notShown, 5);
    EXPECT_EQ(outline.folders.front().path, "F101");
    EXPECT_EQ(outline.folders.front().hiddenSubfolders, 3);
}

TEST(IndexLookupsTest, NoteMaps) {
    const auto index = sampleIndex();
    EXPECT_EQ(index->noteJson(12).dump(),
              R"({"id":12,"path":"Work/Plan","title":"Plan","kind":"note"})");
    EXPECT_EQ(index->noteJson(16).dump(),
              R"({"id":16,"path":"Recipes/Pancakes","title":"Pancakes","kind":"source",)"
              R"("label":"source of Work/Budget","insight_id":14,"insight_title":"Budget",)"
              R"("insight_path":"Work/Budget"})");
}

TEST(NoteLinesTest, LinesWindowsAndLookups) {
    const auto lines = AiNoteLines::fromText("\r\n\r\nA\r\n\r\nB\r\n  \r\n");
    // Blank lines at both ends are dropped, while the one between A and B stays because it affects
    // the line numbers.
    EXPECT_EQ(lines.lines(), (std::vector<std::string>{"A", "", "B"}));
    EXPECT_EQ(AiNoteLines::fromText(" \n\t").count(), 0);
    EXPECT_EQ(AiNoteLines::fromText("a\rb").lines(), (std::vector<std::string>{"a\rb"}));

    const auto ten = AiNoteLines::fromText(numberedText(10));
    // A start below 1 is raised to 1, but a start past the last line gives no window.
    EXPECT_EQ(ten.window(0, 6000, 80), (AiLineWindow{1, 10}));
    EXPECT_EQ(ten.window(11, 6000, 80), std::nullopt);
    // An end before the start is raised to the start, so one line is still returned.
    EXPECT_EQ(ten.window(5, 6000, 80, 3), (AiLineWindow{5, 5}));
    EXPECT_EQ(ten.window(5, 6000, 80, 500), (AiLineWindow{5, 10}));
    const auto wide = AiNoteLines::fromText(numberedText(100, 100));
    // Each line costs 100 characters and a line break: 59 lines take 5959, and a sixtieth would
    // make 6060, over the 6000 limit.
    EXPECT_EQ(wide.window(1, 6000, 80), (AiLineWindow{1, 59}));
    const auto huge = AiNoteLines::fromText(std::string(7000, 'x') + "\nnext");
    // A first line longer than the limit is still returned, otherwise reading could never get past
    // it.
    EXPECT_EQ(huge.window(1, 6000, 80), (AiLineWindow{1, 1}));

    const auto text = AiNoteLines::fromText(
        "# Title\nbank call\nzzz\ncall the bank\n- [x] done\n"
        "  * [ ] open\n+ [-] dropped\n####### no");
    EXPECT_EQ(text.bestMatch("bank call")->number, 2);  // first of equal scores
    EXPECT_EQ(text.bestMatch("nothing"), std::nullopt);
    // Seven hash signs are too many for a heading.
    EXPECT_EQ(text.headings().size(), 1u);
    const auto tasks = text.taskCounts();
    EXPECT_EQ(std::make_tuple(tasks.open, tasks.done, tasks.dropped), std::make_tuple(1, 1, 1));

    EXPECT_EQ(lineSnippet(std::string(160, 'a')), std::string(160, 'a'));
    // The ellipsis counts toward the limit: 159 letters and the mark make 160 characters.
    EXPECT_EQ(lineSnippet(std::string(161, 'a')), std::string(159, 'a') + "…");
    EXPECT_EQ(openNotesNotice({{"Work/Plan [insight]", 12}}),
              "The open note is not shown here. If the message may be about it, read it before "
              "you search:\n- Work/Plan [insight] (12 lines)");
}

}  // namespace
}  // namespace kestrova::ai::testing
