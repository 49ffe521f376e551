// The generated layer on the notes table: column definitions and CREATE text byte for byte,
// the integrity check and its message, text, JSON and column-map forms, row reading with and
// without a prefix, copies, equality and the aliased descriptor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/gen/thoughts.h"
#include "db/query/statement_builder.h"

namespace kestrova::db {
namespace {

// The definition expected for each column, in table order. The CREATE text is checked against
// these same strings joined by ", ", so a changed default, CHECK or reference must be edited here
// character for character. Booleans are INTEGER columns held to 0 or 1, and the two timestamp
// defaults yield whole seconds, the unit the column maps write.
const std::vector<std::string> kDefinitions = {
    R"("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT)",
    R"("body" TEXT NOT NULL)",
    R"("body_json" TEXT NULL)",
    R"("body_format" TEXT NOT NULL DEFAULT 'markdown')",
    R"("body_plaintext" TEXT NOT NULL DEFAULT '')",
    R"("title" TEXT NULL)",
    R"("preview" TEXT NULL)",
    R"("due_date" INTEGER NULL)",
    R"("start_date" INTEGER NULL)",
    R"("end_date" INTEGER NULL)",
    R"("status" TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open', 'done', 'cancelled')))",
    R"("is_task" INTEGER NOT NULL DEFAULT 0 CHECK ("is_task" IN (0, 1)))",
    R"("completed_at" INTEGER NULL)",
    R"("reminder_at" INTEGER NULL)",
    R"("reminder_context" TEXT NULL)",
    R"("created_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))",
    R"("updated_at" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)))",
    R"("river_id" INTEGER NULL REFERENCES rivers(id))",
    R"("is_insight" INTEGER NOT NULL DEFAULT 0 CHECK ("is_insight" IN (0, 1)))",
    R"("insight_id" INTEGER NULL REFERENCES thoughts(id))",
    R"("source_quote" TEXT NULL)",
    R"("source_citation_number" INTEGER NULL)",
    R"("source_quick_absorbed" INTEGER NOT NULL DEFAULT 0 CHECK ("source_quick_absorbed" IN (0, 1)))",
    R"("absorbed_at" INTEGER NULL)",
    R"("ingested_at" INTEGER NULL)",
    R"("archived" INTEGER NOT NULL DEFAULT 0 CHECK ("archived" IN (0, 1)))",
    R"("archived_at" INTEGER NULL)",
    R"("pinned_at" INTEGER NULL)",
    R"("is_sensitive" INTEGER NOT NULL DEFAULT 0 CHECK ("is_sensitive" IN (0, 1)))",
    R"("sensitive_changed_at" INTEGER NULL)",
    R"("sync_id" TEXT NULL)",
    R"("deleted" INTEGER NOT NULL DEFAULT 0 CHECK ("deleted" IN (0, 1)))",
    R"("version" INTEGER NOT NULL DEFAULT 1)",
    R"("last_writer_device_id" TEXT NULL)",
};

// Runs parallel to kDefinitions: index i names the member that holds column i, so a new column
// needs an entry at the same position in both lists. The order matters beyond the columns, because
// the text form and the JSON keys are compared with it too.
const std::vector<std::string> kMembers = {"id",
                                           "body",
                                           "bodyJson",
                                           "bodyFormat",
                                           "bodyPlaintext",
                                           "title",
                                           "preview",
                                           "dueDate",
                                           "startDate",
                                           "endDate",
                                           "status",
                                           "isTask",
                                           "completedAt",
                                           "reminderAt",
                                           "reminderContext",
                                           "createdAt",
                                           "updatedAt",
                                           "riverId",
                                           "isInsight",
                                           "insightId",
                                           "sourceQuote",
                                           "sourceCitationNumber",
                                           "sourceQuickAbsorbed",
                                           "absorbedAt",
                                           "ingestedAt",
                                           "archived",
                                           "archivedAt",
                                           "pinnedAt",
                                           "isSensitive",
                                           "sensitiveChangedAt",
                                           "syncId",
                                           "deleted",
                                           "version",
                                           "lastWriterDeviceId"};

// A row with five nullable members set: title, dueDate, riverId, sensitiveChangedAt and syncId.
// The column-map test clears exactly these five to get a row whose nullable members are all null,
// so setting a sixth here changes its counts of 14 and 20. The text test spells out the whole row,
// so any changed value shows there as well.
Thought sampleThought() {
    const DateTime created = DateTime::utcFrom(2024, 1, 2, 3, 4, 5);
    // Members not named keep their defaults, which the text form shows as null, false or an empty
    // bodyPlaintext. dueDate carries 123 milliseconds so that a form that dropped them would be
    // noticed.
    return Thought{.id = 1,
                   .body = "Hi",
                   .bodyFormat = "markdown",
                   .title = "T",
                   .dueDate = DateTime::utcFrom(2024, 3, 5, 7, 8, 9, 123),
                   .status = "open",
                   .isTask = true,
                   .createdAt = created,
                   .updatedAt = created,
                   .riverId = 7,
                   .sensitiveChangedAt = 1'700'000'000'123,
                   .syncId = "abc",
                   .version = 1};
}

TEST(ThoughtsTable, ColumnDefinitionsAndCreateStatementAreExact) {
    // The null argument stands where a database would be given: describing columns, checking
    // integrity and mapping rows work here without an open connection.
    const ThoughtsTable table(nullptr);
    // Stops the test on a mismatch, since the loop below indexes columns() by the positions of
    // kDefinitions.
    ASSERT_EQ(table.columns().size(), kDefinitions.size());
    std::string joined;
    for (std::size_t i = 0; i < kDefinitions.size(); ++i) {
        EXPECT_EQ(table.columns()[i]->definition(), kDefinitions[i]);
        EXPECT_EQ(table.columns()[i]->memberName(), kMembers[i]);
        joined += (i == 0 ? "" : ", ") + kDefinitions[i];
    }
    // No key clause: the key lives in the auto-increment column.
    EXPECT_EQ(table.createTableStatement(),
              "CREATE TABLE IF NOT EXISTS \"thoughts\" (" + joined + ");");
    // Compares addresses, not names: the key must point at this table object's own id member, so
    // an equal column of another descriptor would not do.
    EXPECT_EQ(table.primaryKey(), std::vector<const ColumnInfo*>{&table.id});
    EXPECT_TRUE(table.uniqueKeys().empty());
    EXPECT_TRUE(table.spec().synced);
}

TEST(ThoughtsTable, IntegrityCheckReportsUnderMemberNames) {
    // body is the one column an insert must supply: the other NOT NULL columns have a default, and
    // id is numbered by SQLite. That is why a partial row with just a title yields a single
    // failure, with id not among them.
    const ThoughtsTable table(nullptr);
    const ThoughtsCompanion withoutBody{.title = "T"};
    EXPECT_EQ(table.validateIntegrity(withoutBody.toColumnMap(), true),
              (std::vector<IntegrityFailure>{{"body", std::string(kRequiredMessage)}}));
    // An update never fails for a missing column.
    EXPECT_TRUE(table.validateIntegrity(withoutBody.toColumnMap(), false).empty());
    // A present null in a required column fails on insert and on update alike.
    const ThoughtsCompanion nullStatus{.body = "x", .status = std::nullopt};
    for (const bool inserting : {true, false}) {
        EXPECT_EQ(table.validateIntegrity(nullStatus.toColumnMap(), inserting),
                  (std::vector<IntegrityFailure>{{"status", std::string(kNotNullableMessage)}}));
    }
    // An SQL expression is always let through.
    ColumnMap expression;
    // The expression is literally NULL in a required column, the strongest case: the check doesn't
    // evaluate SQL, so such a write is left to the NOT NULL constraint of the database.
    expression.addExpression("body", sqlExpression("NULL"));
    EXPECT_TRUE(table.validateIntegrity(expression, true).empty());

    // The error is built from the row's text form and the failure list; its message puts the
    // failures after the colon, here one bulleted line ending in a newline.
    const InvalidDataError error(withoutBody.toString(),
                                 table.validateIntegrity(withoutBody.toColumnMap(), true));
    EXPECT_EQ(std::string(error.what()),
              "Sorry, " + withoutBody.toString() +
                  " cannot be used for that because: \n\u2022 body: This value was required, "
                  "but isn't present\n");
}

// Both text forms list the members in table order. In the row form an instant prints with
// milliseconds and a Z for UTC, while sensitiveChangedAt, a plain integer, prints as its digits.
TEST(ThoughtsTable, TextForms) {
    EXPECT_EQ(sampleThought().toString(),
              "Thought(id: 1, body: Hi, bodyJson: null, bodyFormat: markdown, bodyPlaintext: , "
              "title: T, preview: null, dueDate: 2024-03-05 07:08:09.123Z, startDate: null, "
              "endDate: null, status: open, isTask: true, completedAt: null, reminderAt: null, "
              "reminderContext: null, createdAt: 2024-01-02 03:04:05.000Z, updatedAt: "
              "2024-01-02 03:04:05.000Z, riverId: 7, isInsight: false, insightId: null, "
              "sourceQuote: null, sourceCitationNumber: null, sourceQuickAbsorbed: false, "
              "absorbedAt: null, ingestedAt: null, archived: false, archivedAt: null, pinnedAt: "
              "null, isSensitive: false, sensitiveChangedAt: 1700000000123, syncId: abc, "
              "deleted: false, version: 1, lastWriterDeviceId: null)");
    const ThoughtsCompanion companion{.body = "x", .title = std::nullopt};
    std::string expected = "ThoughtsCompanion(";
    for (std::size_t i = 0; i < kMembers.size(); ++i) {
        // Three states must stay apart: a given value, a given null and a member never set. title
        // was set to nullopt, so it prints Value(null), whereas preview, never mentioned, prints
        // Value.absent().
        const std::string slot = kMembers[i] == "body"    ? "Value(x)"
                                 : kMembers[i] == "title" ? "Value(null)"
                                                          : "Value.absent()";
        expected += (i == 0 ? "" : ", ") + kMembers[i] + ": " + slot;
    }
    EXPECT_EQ(companion.toString(), expected + ")");
}

TEST(ThoughtsTable, JsonHasEveryMemberInOrderWithMillisecondTimes) {
    const Json json = sampleThought().toJson();
    // Must hold before the loop, which advances i through kMembers once per key and would run past
    // its end if the JSON had more.
    ASSERT_EQ(json.size(), kMembers.size());
    std::size_t i = 0;
    for (const auto& [key, value] : json.items()) {
        // Position is checked as well as name, so the JSON object has to keep its keys in
        // insertion order; one that sorted them would fail at the second key, where "absorbedAt"
        // would come before "body".
        EXPECT_EQ(key, kMembers[i++]);
    }
    EXPECT_EQ(json["createdAt"], DateTime::utcFrom(2024, 1, 2, 3, 4, 5).epochMillis());
    // The JSON keeps milliseconds, here 1709622489123, while the column map of the same row type
    // writes whole seconds.
    EXPECT_EQ(json["dueDate"], DateTime::utcFrom(2024, 3, 5, 7, 8, 9, 123).epochMillis());
    EXPECT_TRUE(json["bodyJson"].is_null());
    EXPECT_EQ(json["isTask"], true);
    EXPECT_EQ(json["sensitiveChangedAt"], 1'700'000'000'123);
}

// The flag of toColumnMap decides what a null member becomes: true leaves the column out, false
// writes it as NULL. With the five set nullable members cleared, 14 required columns remain of 34,
// and the other 20 are NULL.
TEST(ThoughtsTable, ColumnMapsOfRowsAndPartialRows) {
    Thought bare = sampleThought();
    // nullopt here means "set to null", not "keep"; members left out of the braces keep the row's
    // value.
    bare = bare.copyWith({.title = std::nullopt,
                          .dueDate = std::nullopt,
                          .riverId = std::nullopt,
                          .sensitiveChangedAt = std::nullopt,
                          .syncId = std::nullopt});
    EXPECT_EQ(bare.toColumnMap(true).size(), 14U);
    const ColumnMap all = bare.toColumnMap(false);
    ASSERT_EQ(all.size(), 34U);
    int nulls = 0;
    for (const ColumnWrite& write : all) {
        nulls += isSqlNull(write.value) ? 1 : 0;
    }
    EXPECT_EQ(nulls, 20);
    // A DateTime is stored as seconds: 1704164645000 milliseconds become the integer 1704164645.
    // The third, empty member of the write is the place of an SQL expression, unused for a plain
    // value.
    EXPECT_EQ(*all.find("created_at"),
              (ColumnWrite{"created_at", bare.createdAt.epochMillis() / 1000, {}}));

    // Absent leaves a column out; a present null writes NULL.
    const ThoughtsCompanion companion{.body = "x", .title = std::nullopt};
    const ColumnMap map = companion.toColumnMap();
    ASSERT_EQ(map.size(), 2U);
    EXPECT_TRUE(isSqlNull(map.find("title")->value));
    // The partial-row form of a row drops null nullable members.
    const ThoughtsCompanion fromRow = bare.toCompanion();
    EXPECT_TRUE(fromRow.body.present());
    EXPECT_FALSE(fromRow.title.present());
    EXPECT_EQ(fromRow.toColumnMap(), bare.toColumnMap(true));
}

// The row holds the 14 required labels and mixes storage classes on purpose, as SQLite may return
// any of them for a column: the real 61.9 is cut to 61 seconds, not rounded to 62, and the text
// "4" reads as the integer 4.
TEST(ThoughtsTable, ReadsRowsWithAndWithoutPrefix) {
    const ThoughtsTable table(nullptr);
    const ResultRow plain = ResultRow::of({{"id", std::int64_t{3}},
                                           {"body", std::string("b")},
                                           {"body_format", std::string("markdown")},
                                           {"body_plaintext", std::string("")},
                                           {"status", std::string("open")},
                                           {"is_task", std::int64_t{2}},
                                           {"created_at", std::int64_t{60}},
                                           {"updated_at", 61.9},
                                           {"is_insight", std::int64_t{0}},
                                           {"source_quick_absorbed", std::int64_t{0}},
                                           {"archived", std::int64_t{0}},
                                           {"is_sensitive", std::int64_t{0}},
                                           {"deleted", std::int64_t{0}},
                                           {"version", std::string("4")}});
    const Thought read = table.map(plain);
    EXPECT_EQ(read.id, 3);
    EXPECT_TRUE(read.isTask);  // 2 reads as true
    EXPECT_EQ(read.createdAt, DateTime::fromSeconds(60));
    EXPECT_EQ(read.updatedAt, DateTime::fromSeconds(61));
    EXPECT_EQ(read.version, 4);
    EXPECT_FALSE(read.title.has_value());  // a missing nullable label reads as null

    // The unprefixed "body" is a decoy: with the prefix "t" the mapper must take "t.body", as it
    // would in a join where two tables share a column name.
    ResultRow prefixed = ResultRow::of({{"t.id", std::int64_t{3}},
                                        {"body", std::string("wrong")},
                                        {"t.body", std::string("right")},
                                        {"t.body_format", std::string("markdown")},
                                        {"t.body_plaintext", std::string("")},
                                        {"t.status", std::string("open")},
                                        {"t.is_task", std::int64_t{0}},
                                        {"t.created_at", std::int64_t{60}},
                                        {"t.updated_at", std::int64_t{60}},
                                        {"t.is_insight", std::int64_t{0}},
                                        {"t.source_quick_absorbed", std::int64_t{0}},
                                        {"t.archived", std::int64_t{0}},
                                        {"t.is_sensitive", std::int64_t{0}},
                                        {"t.deleted", std::int64_t{0}},
                                        {"t.version", std::int64_t{1}}});
    EXPECT_EQ(table.map(prefixed, "t").body, "right");
    EXPECT_THROW(table.map(prefixed), RowMappingError);  // no unprefixed "id"
    // id can be read, but required labels such as body are absent. A missing required label
    // throws, unlike a missing nullable one, which reads as null.
    EXPECT_THROW(table.map(ResultRow::of({{"id", std::int64_t{1}}})), RowMappingError);
    EXPECT_THROW(table.map(ResultRow::of({{"t.id", std::string("x")}}), "t"), RowMappingError);
}

// Equal values must give equal hashes, for full rows and partial rows alike. A copy changes just
// the members it names, and can name one in order to set it to null.
TEST(ThoughtsTable, CopiesEqualityAndHash) {
    const Thought a = sampleThought();
    EXPECT_EQ(a, sampleThought());
    EXPECT_EQ(a.hash(), sampleThought().hash());
    const Thought renamed = a.copyWith({.body = std::string("new"), .title = std::nullopt});
    EXPECT_EQ(renamed.body, "new");
    EXPECT_FALSE(renamed.title.has_value());
    EXPECT_EQ(renamed.riverId, a.riverId);  // absent keeps
    EXPECT_NE(renamed, a);
    // The same instant in the local zone is a different value.
    EXPECT_NE(a.copyWith({.createdAt = a.createdAt.toLocal()}), a);
    // Copies from a partial row: its present members replace those of the row, so status turns
    // from "open" to "done" and the null completedAt gets a time.
    const Thought fromCompanion =
        a.copyWithCompanion({.status = "done", .completedAt = DateTime::fromSeconds(5)});
    EXPECT_EQ(fromCompanion.status, "done");
    EXPECT_EQ(fromCompanion.completedAt, DateTime::fromSeconds(5));

    const ThoughtsCompanion c{.body = "x"};
    // null() makes syncId present and null, which is not the same as leaving it out: body is left
    // out here and keeps "x".
    const ThoughtsCompanion stamped =
        c.copyWith({.syncId = ColumnValue<std::string>::null(), .version = std::int64_t{2}});
    EXPECT_EQ(stamped.body, c.body);
    EXPECT_EQ(stamped.version, ColumnValue<std::int64_t>(2));
    EXPECT_TRUE(stamped.syncId.isNull());
    // insert takes the one value an insert can't do without and leaves the rest absent, so it
    // equals a partial row that names body alone.
    EXPECT_EQ(ThoughtsCompanion::insert("x"), c);
    EXPECT_EQ(ThoughtsCompanion::insert("x").hash(), c.hash());
    EXPECT_NE(c, stamped);
}

// An alias changes how columns are qualified, not which table is meant: column references use
// "excluded", the name SQLite gives the proposed row in an upsert, while sqlName() stays
// "thoughts". The alias counts in equality, so two copies with the same alias are equal and
// neither equals the plain table.
TEST(ThoughtsTable, AliasedCopyIsAnotherDescriptor) {
    const ThoughtsTable table(nullptr);
    const auto excluded = table.createAlias("excluded");
    EXPECT_NE(*excluded, table);
    EXPECT_EQ(*excluded, *table.createAlias("excluded"));
    EXPECT_EQ(excluded->hash(), table.createAlias("excluded")->hash());
    EXPECT_EQ(excluded->body.tableName(), "excluded");
    EXPECT_EQ(table.body.tableName(), "thoughts");
    EXPECT_EQ(excluded->body.ref().sql(), R"("excluded"."body")");
    EXPECT_EQ(excluded->sqlName(), "thoughts");
}

TEST(PrimarySyncTables, ExactNamesOnly) {
    EXPECT_TRUE(isPrimarySyncTable("thoughts"));
    EXPECT_TRUE(isPrimarySyncTable("custom_themes"));
    // The match is case-sensitive, though SQLite itself ignores case in table names, so callers
    // must pass the name exactly as declared.
    EXPECT_FALSE(isPrimarySyncTable("Thoughts"));
    EXPECT_FALSE(isPrimarySyncTable("thought_drafts"));
}

// A save's update binds the note's long texts where they lie in its column map: copied into the
// statement's arguments, a 20 MB note's forms were held twice more for every save. The arguments
// of expressions and of the WHERE clause are the statement's own copies.
TEST(ThoughtsTable, AnUpdateBindsItsColumnTextsInPlaceAndTheRestAsCopies) {
    const ThoughtsTable table(nullptr);
    ColumnMap columns;
    // One mebibyte, far too long for a string's internal buffer, so the text has a heap address of
    // its own that can be compared below.
    columns.add("body", std::string(1 << 20, 'b'));
    columns.add("version", std::int64_t{3});
    columns.addExpression("title", sqlExpression("COALESCE(?, title)", {std::string("T")}));
    const Expression where =
        sqlExpression("id = ? AND version = ?", {std::int64_t{1}, std::int64_t{2}});

    // The result refers to text inside columns, so columns must stay alive and unchanged for as
    // long as bound is used.
    const BoundStatement bound = buildUpdateInPlace(table, columns, where);
    EXPECT_EQ(bound.sql,
              R"(UPDATE "thoughts" SET "body" = ?, "version" = ?, "title" = COALESCE(?, title) )"
              "WHERE id = ? AND version = ?");
    // Arguments follow the question marks from left to right: body, version, the "T" inside
    // COALESCE, then the two of the WHERE clause.
    ASSERT_EQ(bound.args.size(), 5U);
    const auto* body = std::get_if<TextInPlace>(&bound.args[0]);
    ASSERT_NE(body, nullptr);
    // Equal data pointers prove that the text was not copied; comparing contents would pass for a
    // copy too.
    EXPECT_EQ(body->text.data(), std::get<std::string>(columns.find("body")->value).data());
    // Arguments 1 to 4, hence the shift by one in the loop. The version comes from a plain column
    // yet is held as a value: binding in place is for text, and an integer costs nothing to copy.
    const std::vector<SqlValue> rest{std::int64_t{3}, std::string("T"), std::int64_t{1},
                                     std::int64_t{2}};
    for (std::size_t i = 1; i < bound.args.size(); ++i) {
        SCOPED_TRACE(i);
        const auto* value = std::get_if<SqlValue>(&bound.args[i]);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(*value, rest[i - 1]);
    }
}

}  // namespace
}  // namespace kestrova::db
