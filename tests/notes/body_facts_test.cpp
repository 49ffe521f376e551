// Body facts, the list-body summaries and the batched body reads of the note lists.
#include "notes/logic/thought_body_facts.h"

#include <gtest/gtest.h>

#include "core/json/json_reader.h"
#include "core/text/whitespace.h"

#include "notes/providers/note_lists.h"
#include "notes/repositories/rivers_repository.h"
#include "notes/repositories/thoughts_repository.h"
#include "notes/services/markdown_migration_service.h"
#include "notes_test_support.h"
#include "support/mapped_file_pages.h"
#include "support/temp_dir.h"

namespace kestrova::notes {
namespace {

using testing::openTestDatabase;
using testing::wait;

TEST(ThoughtBodyFacts, ReadsTextMediaAndLeadingWords) {
    for (const char* empty : {"", "   ", "not json", "42", "{}"}) {
        EXPECT_EQ(ThoughtBodyFacts::fromBodyJson(std::string(empty)), ThoughtBodyFacts{}) << empty;
    }
    const auto facts = ThoughtBodyFacts::fromBodyJson(std::string(
        R"([{"insert":"a\u200bb\u00a0c\n"},{"insert":{"image_row":{}}},{"insert":{"video":1}}])"));
    EXPECT_EQ(facts.textLength, 3);
    EXPECT_TRUE(facts.hasImage);
    EXPECT_FALSE(facts.hasAudio);
    EXPECT_EQ(facts.leadingText, "ab c");
    const auto words = ThoughtBodyFacts::fromBodyJson(
        std::string(R"({"ops":[{"insert":"one"},{"insert":"\n"},{"insert":"two\n"}]})"));
    EXPECT_EQ(words.leadingText, "one two");
    const auto longText = ThoughtBodyFacts::fromBodyJson(R"({"ops":[{"insert":")" +
                                                         std::string(500, 'x') + R"("}]})");
    EXPECT_EQ(longText.leadingText.size(), 160U);
}

// A long body's facts and checklist counts are read in one pass that never builds the tree. It
// gives what the tree gives for every shape of text: a list or an object's "ops" (the last one
// when the key comes again), odd items, repeated keys inside an op, nesting too deep, a broken
// text anywhere, white space and characters outside ASCII.
TEST(ThoughtBodyFacts, TheOnePassSummaryGivesWhatTheTreeGives) {
    const std::string task = R"({"insert":"\n","attributes":{"list":"checked"}})";
    const std::string open = R"({"insert":"\n","attributes":{"list":"unchecked"}})";
    const std::string deep = std::string(600, '[') + std::string(600, ']');
    std::vector<std::string> texts = {
        "",
        "  ",
        "not json",
        "42",
        "null",
        R"("text")",
        "{}",
        "[]",
        R"({"ops":[]})",
        "\xEF\xBB\xBF"
        R"({"ops":[{"insert":"after a byte order mark\n"}]})",
        "[" + task + "," + open + R"(,{"insert":"one two"}])",
        R"({"ops":[{"insert":"kept"},)" + task + R"(],"ops":5})",
        R"({"ops":5,"ops":[{"insert":"last"},)" + open + "]}",
        R"({"ops":[{"insert":"first"},)" + task +
            R"(],"other":{"a":[1,2]},"ops":[{"insert":"second"}]})",
        R"({"\u006fps":[{"insert":"escaped key"},)" + task + "]}",
        R"({"doc":{"ops":[{"insert":"nested"}]}})",
        R"({"ops":[{"insert":"x"}]} trailing)",
        R"({"ops":[{"insert":"x"}],"more":)" + deep + "}",
        R"({"ops":[{"insert":"x","attributes":)" + deep + "}]}",
        R"({"ops":[{"insert":"bad \xC3\x28 bytes"}]})",
        R"({"ops":[1,"x",null,[{"insert":"in a list"}],{"insert":"y"},{"attributes":{"list":"checked"}}]})",
        R"({"ops":[{"insert":"a","insert":{"image":{}}},{"insert":{"audio":1,"file":2}}]})",
        R"({"ops":[{"insert":"\n","attributes":{"list":"checked","list":"bullet"}},)"
        R"({"insert":"\n","attributes":{"list":"unchecked","taskCancelled":true}},)"
        R"({"insert":"\n","attributes":{"list":"checked","taskCancelled":"true"}},)"
        R"({"insert":"\n","attributes":"list"}]})",
        R"({"ops":[{"insert":"a\u2028b\u3000c \ud83d\ude00\t\u200b\u00a0d\u000b"},{"insert":"é\n"}]})",
        R"({"ops":[{"insert":")" + std::string(150, 'w') + R"( "},{"insert":")" +
            std::string(30, 'v') + R"("},{"insert":"never leading"}]})",
        " { \"ops\" : [ { \"insert\" : \"spaced\\n\" ,\n \"attributes\" : { \"list\" :\t"
        "\"checked\" } } , { \"insert\" : { \"file\" : [ ] } } ] } ",
        R"({"ops":[{"\u0069nsert":"escaped \"key\"\n","attributes":{"l\u0069st":"\u0063hecked"}},)"
        R"({"insert":{"im\u0061ge":{"src":"}{]["}}},{"insert":"\\","insert":7}]})",
        R"({"ops":[{"insert":"\n","attributes":{"list":"checked"},"attributes":5},)"
        R"({"insert":"\n","attributes":{"list":"unchecked","taskCancelled":false}},)"
        R"({"attributes":{"list":"checked"},"insert":"\n","attributes":{"list":"unchecked"}}]})",
    };
    // Each refused by the tree after an op with facts, which the one pass must drop: a lone
    // surrogate either half, a bad escape, a raw control byte, broken UTF-8 in a key, a number out
    // of range, a cut text, one level too deep.
    const std::string good = R"({"ops":[{"insert":"good\n","attributes":{"list":"checked"}},)";
    const auto nested = [](int levels) {
        return std::string(static_cast<std::size_t>(levels), '[') +
               std::string(static_cast<std::size_t>(levels), ']');
    };
    const std::vector<std::string> refused = {
        good + R"({"insert":"\ud800 lone"}]})",
        good + R"({"insert":"\udc00"}]})",
        good + R"({"insert":"\ud83d\u0041"}]})",
        good + R"({"insert":"bad \x escape"}]})",
        good + R"({"insert":"\u12g4"}]})",
        good + "{\"insert\":\"raw \x01 byte\"}]}",
        good + "{\"insert\":{\"im\xC3ge\":1}}]}",
        good + R"({"insert":1e999}]})",
        good + R"({"insert":"cut")",
        good + nested(511) + "]}",
    };
    for (const std::string& text : refused) {
        ASSERT_FALSE(tryReadJson<nlohmann::ordered_json>(text).has_value()) << text.substr(0, 120);
        const ListBodySummary summary = summaryOfBodyJson(text);
        EXPECT_EQ(summary.facts, ThoughtBodyFacts{}) << text.substr(0, 120);
        EXPECT_EQ(summary.tasks, db::TaskStats{}) << text.substr(0, 120);
    }
    // Read by the tree: nesting at the limit, and escapes the one pass decodes itself.
    const std::vector<std::string> accepted = {
        good + nested(510) + "]}",
        R"({"ops":[{"insert":"nul \u0000 \ud83d\ude00 \u00e9\u20ac \/\b\f\r"}]})",
    };
    EXPECT_EQ(summaryOfBodyJson(accepted[0]).tasks, (db::TaskStats{1, 1}));
    EXPECT_EQ(summaryOfBodyJson(accepted[1]).facts.textLength, 10);
    texts.insert(texts.end(), refused.begin(), refused.end());
    texts.insert(texts.end(), accepted.begin(), accepted.end());
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 120));
        const ListBodySummary summary = summaryOfBodyJson(text);
        EXPECT_EQ(summary.facts, ThoughtBodyFacts::fromBodyJson(text));
        const auto tree = readJsonOrDiscarded<nlohmann::ordered_json>(text::trim(text));
        EXPECT_EQ(summary.tasks, tree.is_discarded()
                                     ? db::TaskStats{}
                                     : db::taskStatsFromDelta(tree).value_or(db::TaskStats{}));
    }
    // The table holds texts with facts and counts, not only empty ones.
    EXPECT_EQ(summaryOfBodyJson(texts[10]).tasks, (db::TaskStats{1, 2}));
    EXPECT_EQ(summaryOfBodyJson(texts[12]).facts.leadingText, "last");
    EXPECT_EQ(summaryOfBodyJson(texts[13]).facts.leadingText, "second");
    const std::size_t n = texts.size() - refused.size() - accepted.size();
    EXPECT_EQ(summaryOfBodyJson(texts[n - 3]).tasks, (db::TaskStats{1, 1}));
    EXPECT_TRUE(summaryOfBodyJson(texts[n - 3]).facts.hasFile);
    EXPECT_EQ(summaryOfBodyJson(texts[n - 2]).tasks, (db::TaskStats{1, 1}));
    EXPECT_TRUE(summaryOfBodyJson(texts[n - 2]).facts.hasImage);
    EXPECT_EQ(summaryOfBodyJson(texts[n - 2]).facts.leadingText, "escaped \"key\"");
    EXPECT_EQ(summaryOfBodyJson(texts[n - 1]).tasks, (db::TaskStats{0, 2}));
}

TEST(ListBodySummaries, ManyBodiesParseOffTheMainThreadInSlices) {
    auto db = openTestDatabase();
    ThoughtsRepository repo(*db);
    for (int i = 0; i < 1200; ++i) {
        wait(repo.quickCapture("n" + std::to_string(i) + "\nbody " + std::to_string(i)));
    }
    wait(repo.quickCapture("blank"));
    auto rows =
        wait(db->customSelect(noteListSql(std::nullopt, sensitive::SensitiveAccess::shown())));
    ASSERT_EQ(rows.size(), 1201U);
    ListParseStats stats;
    const auto notes = wait(thoughtsFromListRows(*db, rows, &stats));
    EXPECT_EQ(stats.statements, 3);  // 500, 500 and 201 ids
    EXPECT_EQ(stats.workerBatches, 3);
    for (const db::Thought& n : notes) {
        EXPECT_EQ(n.bodyPlaintext, n.title == "blank" ? "" : "1") << *n.title;
        EXPECT_TRUE(n.body.empty());
        EXPECT_FALSE(n.bodyJson.has_value());
    }

    ListParseStats again;
    wait(thoughtsFromListRows(*db, rows, &again));
    EXPECT_EQ(again.statements, 0);  // every entry fresh

    // 24 stale bodies parse on the main thread.
    std::vector<db::ResultRow> few(rows.begin(), rows.begin() + 24);
    wait(db->customUpdate("UPDATE thoughts SET version = version + 1", {}, {{"thoughts"}}));
    few = wait(db->customSelect(noteListSql(std::nullopt, sensitive::SensitiveAccess::shown()) +
                                " LIMIT 24"));
    ListParseStats small;
    wait(thoughtsFromListRows(*db, few, &small));
    EXPECT_EQ(small.workerBatches, 0);
    EXPECT_EQ(small.parsedBodies, 24);
}

// A watched list turns its rows into notes on the worker, reserved from a count of the same
// rows. It gives what its statement's rows give, in the same order, for the notes without a
// folder, one folder and several.
TEST(ListBodySummaries, AWatchedListGivesTheNotesItsStatementsRowsGive) {
    auto db = openTestDatabase();
    RiversRepository rivers(*db);
    ThoughtsRepository repo(*db);
    const auto first = wait(rivers.createRiver("First", 0));
    const auto second = wait(rivers.createRiver("Second", 0));
    for (int i = 0; i < 30; ++i) {
        const std::optional<std::int64_t> river =
            i % 3 == 0 ? std::nullopt : std::optional(i % 3 == 1 ? first : second);
        wait(repo.create("n" + std::to_string(i) + (i % 4 == 0 ? "" : "\nbody"),
                         {.riverId = river}));
    }
    wait(repo.quickCapture("blank"));
    wait(repo.pinThought(wait(repo.create("pinned", {.riverId = first}))));
    wait(db->customUpdate("UPDATE thoughts SET body_json = NULL WHERE title = 'n3'", {},
                          {{"thoughts"}}));
    const auto access = sensitive::SensitiveAccess::shown();
    const auto summary = [](const std::vector<db::Thought>& notes) {
        std::vector<std::string> out;
        for (const db::Thought& n : notes) {
            out.push_back(n.title.value_or("?") + "/" + n.bodyPlaintext + "/" +
                          std::to_string(n.riverId.value_or(0)));
        }
        return out;
    };
    struct Case {
        const char* name;
        std::optional<std::vector<std::int64_t>> ids;
        std::size_t count;
    };
    for (const Case& c : {Case{"without a folder", std::nullopt, 11},
                          Case{"one folder", std::vector<std::int64_t>{first}, 11},
                          Case{"two folders", std::vector<std::int64_t>{first, second}, 21}}) {
        SCOPED_TRACE(c.name);
        listBodySummaries() = {};
        const std::vector<db::SqlValue> args =
            c.ids ? std::vector<db::SqlValue>(c.ids->begin(), c.ids->end())
                  : std::vector<db::SqlValue>{};
        const auto expected = wait(
            thoughtsFromListRows(*db, wait(db->customSelect(noteListSql(c.ids, access), args))));
        listBodySummaries() = {};
        ListedRows listed = !c.ids ? wait(watchNoteListRows(*db, std::nullopt, access).first())
                            : c.ids->size() == 1
                                ? wait(watchNoteListRows(*db, c.ids->front(), access).first())
                                : wait(watchNoteListRowsIn(*db, *c.ids, access).first());
        EXPECT_EQ(listed.notes.capacity(), c.count);
        ASSERT_EQ(listed.bodyLengths.size(), c.count);
        const auto notes = wait(thoughtsFromListRows(*db, std::move(listed)));
        EXPECT_EQ(summary(notes), summary(expected));
    }
}

// One long note is parsed off the main thread too: a pasted note of megabytes held the main loop
// for its whole parse after every save.
TEST(ListBodySummaries, OneLongBodyParsesOffTheMainThread) {
    auto db = openTestDatabase();
    ThoughtsRepository repo(*db);
    wait(repo.quickCapture("long\n" + std::string(300 * 1024, 'w')));
    const auto rows =
        wait(db->customSelect(noteListSql(std::nullopt, sensitive::SensitiveAccess::shown())));
    ASSERT_EQ(rows.size(), 1U);
    ListParseStats stats;
    const auto notes = wait(thoughtsFromListRows(*db, rows, &stats));
    EXPECT_EQ(stats.workerBatches, 1);
    EXPECT_EQ(stats.parsedBodies, 1);
    ASSERT_EQ(notes.size(), 1U);
    EXPECT_EQ(notes[0].bodyPlaintext, "1");
}

// A note kept in the markdown form alone (an older profile, an import) is listed with the facts
// and checklist counts of the body JSON its one-time upgrade stores, by each way a list reads its
// rows: its row's second line shows before the upgrade and is the same after it. A blank one
// stays blank.
TEST(ListBodySummaries, AMarkdownOnlyNoteIsListedAsItsUpgradeStoresIt) {
    auto db = openTestDatabase();
    wait(db->run([](db::Session& s) {
        s.execute(
            "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, preview, "
            "created_at, updated_at) VALUES (1, 'Garden', '# Tomatoes  first\n- [ ] basil\n"
            "- [x] mint', 'markdown', '', 'Garden', 2, 2), (2, 'Blank', '  ', 'markdown', '', "
            "'Blank', 1, 1)");
    }));
    const auto access = sensitive::SensitiveAccess::shown();
    const std::string sql = noteListSql(std::nullopt, access);
    struct Listed {
        std::string leadingText;
        db::TaskStats tasks;
        std::string visibleText;
    };
    const auto listed = [&](const std::string& how) {
        listBodySummaries() = {};
        std::vector<db::Thought> notes;
        if (how == "first screen") {
            notes =
                notesFromListRowsRead(wait(db->run([&](db::Session& s) {
                                          return readFirstScreenRows(s, std::nullopt, access, 50);
                                      })).read);
        } else if (how == "rows and bodies on the worker") {
            notes = notesFromListRowsRead(
                wait(db->run([&](db::Session& s) { return readListRows(s, sql, {}); })));
        } else {
            notes = wait(thoughtsFromListRows(*db, wait(db->customSelect(sql))));
        }
        std::vector<Listed> out;
        for (const db::Thought& n : notes) {
            out.push_back({bodyFactsOf(n).leadingText, taskStatsOf(n), n.bodyPlaintext});
        }
        return out;
    };
    const auto check = [](const std::vector<Listed>& notes) {
        ASSERT_EQ(notes.size(), 2U);
        EXPECT_TRUE(notes[0].leadingText.starts_with("Tomatoes first")) << notes[0].leadingText;
        EXPECT_EQ(notes[0].tasks, (db::TaskStats{1, 2}));
        EXPECT_EQ(notes[0].visibleText, "1");
        EXPECT_EQ(notes[1].leadingText, "");
        EXPECT_EQ(notes[1].tasks, db::TaskStats{});
        EXPECT_EQ(notes[1].visibleText, "");
    };
    const std::vector<std::string> ways = {"first screen", "rows then bodies",
                                           "rows and bodies on the worker"};
    std::vector<std::vector<Listed>> before;
    for (const std::string& how : ways) {
        SCOPED_TRACE(how);
        before.push_back(listed(how));
        check(before.back());
    }
    ASSERT_EQ(wait(MarkdownMigrationService(*db).run()).written, 1);
    for (std::size_t i = 0; i < ways.size(); ++i) {
        SCOPED_TRACE(ways[i] + " after the upgrade");
        const auto after = listed(ways[i]);
        check(after);
        EXPECT_EQ(after[0].leadingText, before[i][0].leadingText);
    }
}

// One read converts the markdown of its first rows only; a note past them that an earlier read
// (a list it heads) summarised from its markdown keeps that summary, since its body is unchanged.
TEST(ListBodySummaries, AMarkdownOnlyNotePastAReadsFirstRowsKeepsItsSummary) {
    auto db = openTestDatabase();
    wait(db->run([](db::Session& s) {
        s.execute(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 80) "
            "INSERT INTO thoughts (id, title, body, body_format, body_plaintext, created_at, "
            "updated_at) SELECT i, 'n' || i, 'Words of ' || i, 'markdown', '', i, i FROM n");
    }));
    listBodySummaries() = {};
    const auto leadingOf = [&](const std::string& sql, std::int64_t id) {
        const auto notes = notesFromListRowsRead(
            wait(db->run([&](db::Session& s) { return readListRows(s, sql, {}); })));
        for (const db::Thought& n : notes) {
            if (n.id == id) {
                return bodyFactsOf(n).leadingText;
            }
        }
        return std::string("(not listed)");
    };
    EXPECT_EQ(leadingOf("SELECT " + listRowColumnsSql() + " FROM thoughts WHERE id = 1", 1),
              "Words of 1");
    // Note 1 is the oldest: the 80th row of the whole list.
    EXPECT_EQ(leadingOf(noteListSql(std::nullopt, sensitive::SensitiveAccess::shown()), 1),
              "Words of 1");
}

class QuietRecorder : public testing::QuietRecapRecorder {
  public:
    void recordContentDelta(db::Session&, const RecapContentDelta& delta,
                            const db::Thought&) override {
        checked += delta.checkboxesChecked;
    }
    std::int64_t checked = 0;
};

std::int64_t bodyDecodes() {
    return bodyFactsDecodeCount() + db::taskStatsDecodeCount();
}

// A key in a long note with tasks: its save counts the tasks before and after (the checklist's
// completion, the recap's delta) and the list reads the saved row for its facts and counts. All of
// them together decode the body JSON once, not once each (five decodes of megabytes per key).
TEST(ThoughtBodyFacts, ASaveOfALongNoteAndTheListsReadOfItDecodeItsBodyOnce) {
    auto db = openTestDatabase();
    QuietRecorder recap;
    ThoughtsRepository repo(*db, {.recap = &recap});
    const std::int64_t id = wait(repo.create("long"));
    auto bodyWith = [](const std::string& box, const std::string& last) {
        std::string json = R"({"ops":[)";
        for (int i = 0; i < 3000; ++i) {
            json += R"({"insert":"line of the long note )" + std::to_string(i) + R"("},)";
            json += R"({"insert":"\n","attributes":{"list":")" +
                    std::string(i % 2 == 0 ? "checked" : box) + R"("}},)";
        }
        return json + R"({"insert":")" + last + R"(\n"}]})";
    };
    auto save = [&](std::string json) {
        db::Thought row = *wait(repo.getThoughtById(id));
        row.bodyFormat = "superdoc";
        row.bodyJson = std::move(json);
        row.body = "body " + std::to_string(row.bodyJson->size());
        row.bodyPlaintext = row.body;
        return wait(repo.updateThought(std::move(row)));
    };
    save(bodyWith("unchecked", "x"));
    recap.checked = 0;
    const std::int64_t before = bodyDecodes();
    const db::Thought saved = save(bodyWith("checked", "xy"));
    const ThoughtBodyFacts facts = ThoughtBodyFacts::fromBodyJson(saved.bodyJson);
    const db::TaskStats tasks = db::taskStatsForBody(saved.bodyFormat, saved.bodyJson);
    EXPECT_EQ(bodyDecodes() - before, 1);
    // What each reader was given is what a decode of its own gives.
    EXPECT_EQ(tasks, (db::TaskStats{3000, 3000}));
    EXPECT_TRUE(saved.completedAt.has_value());
    EXPECT_EQ(recap.checked, 1500);
    EXPECT_TRUE(facts.leadingText.starts_with("line of the long note 0 line of the long note 1"));
    std::int64_t visible = 2;  // "xy"; white space is not counted
    for (int i = 0; i < 3000; ++i) {
        visible += 17 + static_cast<std::int64_t>(std::to_string(i).size());
    }
    EXPECT_EQ(facts.textLength, visible);
}

// A list's bodies read in bulk leave no pages of the file mapped: the list's rows are spread over
// the whole notes table, so the read would otherwise keep all of it resident. Both ways a list
// reads them: after a watched list's rows, and with the rows on the worker.
TEST(ListBodySummaries, BodiesReadInBulkLeaveNoPagesMapped) {
    kestrova::testing::TempDir dir;
    const std::string file = (dir.path() / "notes.sqlite").string();
    db::AppDatabase database(file);
    db::installSchemaCreation(database);
    wait(database.run([](db::Session& s) {
        s.execute(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "
            "INSERT INTO thoughts (title, body, body_plaintext, body_json, body_format, "
            "created_at, updated_at) SELECT 'n' || i, '', '', '{\"ops\":[{\"insert\":\"' || "
            "hex(randomblob(1200)) || '\\n\"}]}', 'superdoc', i, i FROM n;");
        s.execute("PRAGMA wal_checkpoint(TRUNCATE);");  // the rows into the mapped file
    }));
    const std::string sql = noteListSql(std::nullopt, sensitive::SensitiveAccess::shown());
    for (const bool onWorker : {false, true}) {
        SCOPED_TRACE(onWorker ? "rows and bodies on the worker" : "bodies after the rows");
        listBodySummaries() = {};
        auto rows = wait(database.customSelect(sql));
        ASSERT_EQ(rows.size(), 1200U);
        const std::int64_t mappedByRows = kestrova::testing::mappedKilobytesOf(file);
        ASSERT_GT(mappedByRows, 2000) << "the list's rows are read through the map";
        std::vector<db::Thought> notes;
        if (onWorker) {
            const auto read =
                wait(database.run([sql](db::Session& s) { return readListRows(s, sql, {}); }));
            notes = notesFromListRowsRead(read);
        } else {
            notes = wait(thoughtsFromListRows(database, std::move(rows)));
        }
        ASSERT_EQ(notes.size(), 1200U);
        EXPECT_EQ(notes.front().bodyPlaintext, "1");
        EXPECT_LT(kestrova::testing::mappedKilobytesOf(file), mappedByRows / 10);
    }
    wait(database.close());
}

}  // namespace
}  // namespace kestrova::notes
