// Three-way and union merges of note versions.
#include "notes/services/thought_merge_service.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kestrova::notes {
namespace {

// Checks three levels of merging, all as plain calls on the service without a database. mergeLines
// combines line edits against a common base or gives nullopt, merge applies that to whole note
// snapshots and reports merged or conflict, and mergeKeepingBoth always returns a snapshot, built
// from the local one plus what only the remote has. md builds a markdown snapshot without JSON
// whose body and plain text are the same string, and passing nullopt leaves out the title.
ThoughtMergeSnapshot md(std::string body, std::optional<std::string> title = "T") {
    return {std::move(title), body, std::nullopt, "markdown", body};
}

TEST(ThoughtMerge, LineMergeTable) {
    const ThoughtMergeService service;
    struct Case {
        std::string base, local, remote;
        std::optional<std::string> merged;  // nullopt: conflict
    };
    // In the first row local replaces B while remote adds D after C. The edits touch different
    // places, so both survive as A, X, C, D. The row with CRLF input expects bare line feeds, so
    // line endings are normalised on the way. In the last two rows only one side differs from the
    // base, and that side wins.
    const Case cases[] = {
        {"A\nB\nC", "A\nX\nC", "A\nB\nC\nD", "A\nX\nC\nD"},
        {"A\nB\nC", "A\nY\nC", "A\nY\nC", "A\nY\nC"},        // same replacement once
        {"A\nB\nC", "A\nX\nC", "A\nY\nC", std::nullopt},     // different replacements
        {"A\nB", "A\nN\nB", "A\nN\nB", "A\nN\nB"},           // same insertion once
        {"A\nB", "A\nN\nB", "A\nM\nB", std::nullopt},        // different insertions at one place
        {"A\nB\nC", "A\nB\nL\nC", "A\nR\nC", "A\nR\nL\nC"},  // insertion at the end of a range
        {"A\r\nB\r\nC", "A\r\nX\r\nC", "A\r\nB\r\nC\r\nD", "A\nX\nC\nD"},
        {"base", "same", "same", "same"},
        {"base", "base", "remote", "remote"},
        {"base", "local", "base", "local"},
    };
    for (const Case& c : cases) {
        // The message prints local and remote, since the rows have no names of their own.
        EXPECT_EQ(service.mergeLines(c.base, c.local, c.remote), c.merged)
            << c.local << " | " << c.remote;
    }
}

TEST(ThoughtMerge, HugeDiffsAreConflictsNotMemoryExhaustion) {
    const ThoughtMergeService service;
    std::string base;
    std::string local;
    std::string remote;
    // The three texts share no line, the worst case for a diff. A full table for one pair would
    // need 3000 x 3000 = 9,000,000 cells.
    for (int i = 0; i < 3000; ++i) {
        base += "line " + std::to_string(i) + "\n";
        local += "local " + std::to_string(i) + "\n";
        remote += "remote " + std::to_string(i) + "\n";
    }
    EXPECT_EQ(service.mergeLines(base, local, remote), std::nullopt);
}

TEST(ThoughtMerge, StrictMergeRules) {
    const ThoughtMergeService service;
    // With the last argument true, a change on one side alone is already a conflict, although
    // remote equals the base here.
    EXPECT_EQ(service.merge(md("a"), md("b"), md("a"), true).status, ThoughtMergeStatus::conflict);
    // No title on any side: conflict even when only one body changed.
    EXPECT_EQ(
        service.merge(md("a", std::nullopt), md("b", std::nullopt), md("a", std::nullopt), false)
            .status,
        ThoughtMergeStatus::conflict);
    const ThoughtMergeSnapshot rich{"T", "x", R"({"ops":[{"insert":"x\n"}]})", "superdoc", "x"};
    ThoughtMergeSnapshot richChanged = rich;
    richChanged.body = "y";
    richChanged.bodyJson = R"({"ops":[{"insert":"y\n"}]})";
    // Local equals the base, so the remote snapshot is taken with its JSON as it is and no line
    // merge is needed.
    const auto oneSide = service.merge(rich, rich, richChanged, false);
    ASSERT_EQ(oneSide.status, ThoughtMergeStatus::merged);
    EXPECT_EQ(oneSide.snapshot->bodyJson, richChanged.bodyJson);
    ThoughtMergeSnapshot richOther = rich;
    richOther.body = "z";
    richOther.bodyJson = R"({"ops":[{"insert":"z\n"}]})";
    // Once both sides have changed a JSON body there is no merge by lines, and the result is a
    // conflict.
    EXPECT_EQ(service.merge(rich, richOther, richChanged, false).status,
              ThoughtMergeStatus::conflict);
    const auto merged = service.merge(md("A\nB\nC"), md("A\nX\nC"), md("A\nB\nC\nD"), false);
    // Must hold before the optional snapshot is dereferenced below.
    ASSERT_EQ(merged.status, ThoughtMergeStatus::merged);
    EXPECT_EQ(merged.snapshot->body, "A\nX\nC\nD");
    // The plain text has to follow the merged body and not stay that of either side.
    EXPECT_EQ(merged.snapshot->bodyPlaintext, "A\nX\nC\nD");
}

TEST(ThoughtMerge, UnionKeepsLocalAndAddsRemoteOnlyLines) {
    const ThoughtMergeService service;
    struct Case {
        std::string local, remote, merged;
    };
    // Row one: b is on both sides and c only in remote, so c is appended after a blank line. Row
    // two: the repeated x is kept once before y is added. Row three: lines are compared without
    // regard to extra spaces, and the local spelling is the one kept.
    const Case cases[] = {
        {"a\nb", "b\nc", "a\nb\n\nc"},
        {"x\n\nx", "x\n\nx\ny", "x\n\ny"},
        {"one  two", " one two \nthree", "one  two\n\nthree"},  // whitespace-only differences
    };
    for (const Case& c : cases) {
        EXPECT_EQ(service.mergeKeepingBoth(md(""), md(c.local), md(c.remote), false).body,
                  c.merged);
    }
    // With the last argument true the local snapshot comes back unchanged and nothing remote is
    // added.
    EXPECT_EQ(service.mergeKeepingBoth(md(""), md("mine"), md("theirs"), true), md("mine"));

    // Local has a title but no content. The result takes the remote document yet keeps the local
    // title, trimmed.
    const ThoughtMergeSnapshot emptyRich{" Local ", "", std::nullopt, "superdoc", ""};
    const ThoughtMergeSnapshot remoteRich{"R", "r", R"({"ops":[{"insert":"r\n"}]})", "superdoc",
                                          "r"};
    const auto taken = service.mergeKeepingBoth(md(""), emptyRich, remoteRich, false);
    EXPECT_EQ(taken.title, "Local");
    EXPECT_EQ(taken.bodyJson, remoteRich.bodyJson);
    // Both sides are the same, so there is nothing to append and the JSON stays as it was.
    const auto kept = service.mergeKeepingBoth(md(""), remoteRich, remoteRich, false);
    EXPECT_EQ(kept.bodyJson, remoteRich.bodyJson);
}

TEST(ThoughtMerge, UnionAppendsRemoteLinesAsBlocksAfterTheLocalDocument) {
    const ThoughtMergeService service;
    // In this JSON the list attribute sits on the newline that ends a line, not on its text. Text
    // added without a newline of its own would therefore change the wrong block.
    const ThoughtMergeSnapshot local{
        "T", "- [ ] buy milk",
        R"({"ops":[{"insert":"buy milk"},{"insert":"\n","attributes":{"list":"unchecked"}}]})",
        "superdoc", "buy milk"};
    // Its first line matches the local markdown body, so only "call Ana" counts as new, even
    // though local is stored as JSON and remote as markdown.
    const ThoughtMergeSnapshot remote = md("- [ ] buy milk\ncall Ana");
    const auto merged = service.mergeKeepingBoth(md(""), local, remote, false);
    ASSERT_TRUE(merged.bodyJson.has_value());
    EXPECT_EQ(merged.bodyFormat, "superdoc");
    // The remote line must not run on into the checklist item above it.
    const nlohmann::json expected = nlohmann::json::parse(
        R"([{"insert":"buy milk"},{"insert":"\n","attributes":{"list":"unchecked"}},)"
        R"({"insert":"call Ana"},{"insert":"\n"}])");
    // Compares parsed values, so spacing and key order in the written JSON do not matter.
    EXPECT_EQ(nlohmann::json::parse(*merged.bodyJson)["ops"], expected);
    EXPECT_EQ(merged.bodyPlaintext, "buy milk\ncall Ana");

    // A local JSON that reads as nothing while its markdown holds text: the markdown is kept.
    ThoughtMergeSnapshot unreadable = md("kept line");
    // Cut off in the middle, so it cannot be parsed, while the markdown body still holds the line.
    unreadable.bodyJson = "{\"ops\":";
    unreadable.bodyFormat = "superdoc";
    const auto rescued = service.mergeKeepingBoth(md(""), unreadable, md("kept line\nnew"), false);
    // The rescued line appears once: it is neither lost with the broken JSON nor added again from
    // remote.
    EXPECT_EQ(rescued.bodyPlaintext, "kept line\nnew");
}

}  // namespace
}  // namespace kestrova::notes
