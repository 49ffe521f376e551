/*
 * Checks how plain and encrypted sync rows are read from JSON and written back. The tests build on
 * two sample objects, change a member or two and compare the row read, the text written or the
 * exception thrown. The plain row can go through a tree of Json values or straight between row and
 * text, and the tree result is the reference that the direct one must equal. The encrypted row is
 * read both from an object that is kept and from one given up with a move. The last test covers
 * which times are kept and how a table name and a row id form one key.
 */
#include "services/sync_wire/sync_row.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::cloud_sync {
namespace {

// A complete, valid plain row. Its time carries an offset and its writer is null, so reading it
// already exercises the conversion to UTC and the empty optional. A fresh object comes back from
// each call, so a test may change its copy freely.
Json wireRow() {
    return Json::parse(R"({"table_name":"thoughts","row_id":"s1","data":{"title":"Zoë"},
        "updated_at":"2024-03-05T10:00:00.000+02:00","deleted":false,"version":3,
        "last_writer_device_id":null})");
}

// A valid backend row without row_version, base_version or server_seq, which lets the tests below
// see the defaults for those three.
Json backendRow() {
    return Json::parse(R"({"user_id":"u","table_name":"thoughts","row_id":"s1",
        "encrypted_data":"AA==","nonce":"AA==","auth_tag":"AA==",
        "updated_at":"2024-03-05T08:00:00.000Z","deleted":false,"last_writer_device_id":"d"})");
}

TEST(SyncRowJson, VersionReadsLeniently) {
    // Text holding a whole number counts, so "7" gives 7. What is unusable falls back to 1 instead
    // of throwing: zero, a negative number, a word, null, and also 2.5, which is not cut to 2.
    const std::vector<std::pair<Json, std::int64_t>> cases = {
        {0, 1}, {-4, 1}, {"7", 7}, {"seven", 1}, {2.5, 1}, {nullptr, 1}, {12, 12}};
    for (const auto& [value, expected] : cases) {
        Json json = wireRow();
        json["version"] = value;
        EXPECT_EQ(SyncRow::fromJson(json).version, expected) << value.dump();
    }
}

TEST(SyncRowJson, OffsetTimeIsReadAsUtcAndWrittenBackCompactly) {
    const SyncRow row = SyncRow::fromJson(wireRow());
    EXPECT_TRUE(row.updatedAt.utc);
    EXPECT_EQ(row.updatedAt.hour(), 8);
    // 10:00 at +02:00 comes out as 08:00Z. The comparison is on exact text, so it also fixes the
    // member order, the unescaped ë, the three fraction digits and the null writer, which is
    // written and not left out.
    EXPECT_EQ(compactJson(row.toJson()),
              R"({"table_name":"thoughts","row_id":"s1","data":{"title":"Zoë"},)"
              R"("updated_at":"2024-03-05T08:00:00.000Z","deleted":false,"version":3,)"
              R"("last_writer_device_id":null})");
}

// The plaintext that is encrypted is written straight from the row; it must be the text of the
// tree form, and reading it back (with the data moved out) must give the row again.
TEST(SyncRowJson, DirectTextIsTheTreeTextAndReadsBack) {
    // The second row gathers what a hand-written text writer can get wrong: quotes and line breaks
    // in the id and the writer, a control character, a two-byte letter, a negative number, a
    // fraction and a nested list. The third covers an empty id, empty data and no writer.
    const std::vector<SyncRow> rows = {
        SyncRow::fromJson(wireRow()),
        SyncRow("ai_chat_messages", "m\"1\n",
                Json{{"content", "line\n\ttab \x01 caf\xC3\xA9"},
                     {"n", -3},
                     {"f", 0.5},
                     {"list", {1, "x"}}},
                DateTime::utcFrom(2024, 1, 2, 3, 4, 5, 6, 123), true, 9, "dev\"ice"),
        SyncRow("rivers", "", Json::object(), DateTime::utcFrom(1999), false, 1, std::nullopt)};
    for (const SyncRow& row : rows) {
        const std::string text = row.toJsonText();
        EXPECT_EQ(text, compactJson(row.toJson()));
        EXPECT_EQ(SyncRow::fromJson(Json::parse(text)), row);
    }
    SyncRow bad = rows[0];
    // A lone first byte of a two-byte UTF-8 letter is not valid text. The direct writer has to
    // refuse it with the library's own exception type instead of passing the broken byte into the
    // output.
    bad.data["t"] = "\xC3";
    EXPECT_THROW(bad.toJsonText(), nlohmann::json::type_error);
}

TEST(SyncRowJson, MicrosecondsGiveSixFractionDigits) {
    // 6 ms and 123 µs become .006123. With no microseconds left, the second half expects .006, so
    // the number of digits depends on the value.
    SyncRow row("t", "r", Json::object(), DateTime::utcFrom(2024, 1, 2, 3, 4, 5, 6, 123), false, 1,
                std::nullopt);
    EXPECT_EQ(row.toJson()["updated_at"], "2024-01-02T03:04:05.006123Z");
    row.updatedAt = DateTime::utcFrom(2024, 1, 2, 3, 4, 5, 6);
    EXPECT_EQ(row.toJson()["updated_at"], "2024-01-02T03:04:05.006Z");
}

TEST(SyncRowJson, BadRowsFailWithTheirMessages) {
    Json listData = wireRow();
    listData["data"] = Json::array();
    try {
        SyncRow::fromJson(listData);
        // Reached only when the read did not throw; without it, a row with list data being
        // accepted would pass unnoticed.
        FAIL();
    } catch (const SyncFormatException& error) {
        EXPECT_STREQ(error.what(), "data must be a map for table thoughts");
    }
    Json badTime = wireRow();
    badTime["updated_at"] = "yesterday";
    // Two kinds of failure are kept apart: text that is not a time is a format error, while a
    // number in place of the id text is a type error.
    EXPECT_THROW(SyncRow::fromJson(badTime), SyncFormatException);
    Json numberId = wireRow();
    numberId["row_id"] = 5;
    EXPECT_THROW(SyncRow::fromJson(numberId), SyncTypeError);
}

// The decrypted payload is read member by member; it must answer what fromJson answers for the
// same object (the row or the very same exception), and leave other texts to the general reader.
TEST(SyncRowJson, TextReadMatchesTheTreeRead) {
    // Turns either outcome into one comparable string. The exception's dynamic type is part of it,
    // so two readers that throw different types with the same message still count as different.
    const auto describe = [](const auto& read) -> std::string {
        try {
            return compactJson(read().toJson());
        } catch (const std::exception& error) {
            return std::string("throws ") + typeid(error).name() + ": " + error.what();
        }
    };
    std::vector<std::string> texts;
    for (const auto& [key, value] :
         std::vector<std::pair<std::string, Json>>{{"version", "7"},
                                                   {"version", 2.5},
                                                   {"data", Json::array()},
                                                   {"data", nullptr},
                                                   {"table_name", nullptr},
                                                   {"table_name", 4},
                                                   {"row_id", 5},
                                                   {"updated_at", "yesterday"},
                                                   {"deleted", "no"},
                                                   {"last_writer_device_id", 3},
                                                   {"last_writer_device_id", "device-b"},
                                                   {"extra", {{"nested", {1, 2}}}}}) {
        Json json = wireRow();
        json[key] = value;
        texts.push_back(compactJson(json));
    }
    Json noWriter = wireRow();
    // An absent writer is a case of its own beside the null one in the sample row.
    noWriter.erase("last_writer_device_id");
    texts.push_back(compactJson(noWriter));
    // Repeated members: the last value counts, as in the tree.
    texts.push_back(R"({"row_id":"x","table_name":"t","data":{"a":1},"updated_at":)"
                    R"("2024-01-01T00:00:00Z","deleted":true,"data":{"b":2},"row_id":"y"})");
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // An empty optional means that the direct reader declined the text. Throwing here makes
        // that show up as a mismatch in the comparison below and avoids dereferencing an empty
        // optional.
        const auto direct = [&] {
            const std::optional<SyncRow> row = SyncRow::fromJsonText(text);
            if (!row) {
                throw std::logic_error("not read");
            }
            return *row;
        };
        EXPECT_EQ(describe(direct), describe([&] { return SyncRow::fromJson(Json::parse(text)); }));
    }
    // Not a row object: the caller reads these another way.
    for (const char* other : {R"({"data":{},"row_id":"s"})", R"({"table_name":"t"})", "[1]",
                              R"({"table_name":"t","data":{})", "", "\xEF\xBB\xBF[]"}) {
        // Declining is an empty result, not an exception, even for cut-off or empty text. A row
        // without table_name is declined, whereas the list above wants a table_name that is
        // present but null answered just as the tree reader answers it.
        EXPECT_FALSE(SyncRow::fromJsonText(other).has_value()) << other;
    }
    // A leading byte order mark and blanks around the object must not make the direct reader
    // decline a good row.
    EXPECT_TRUE(SyncRow::fromJsonText("\xEF\xBB\xBF " + compactJson(wireRow()) + " ").has_value());
}

// A page being taken apart gives its rows' cipher texts up; the row read is the same and the
// members the paging reads after it stay.
TEST(EncryptedSyncRowJson, ReadingFromAPageMovesOnlyTheCipherTexts) {
    std::vector<Json> cases = {backendRow()};
    for (const auto& [key, value] : std::vector<std::pair<std::string, Json>>{
             {"nonce", nullptr}, {"auth_tag", 5}, {"row_version", "4"}, {"deleted", "no"}}) {
        Json json = backendRow();
        json[key] = value;
        cases.push_back(json);
    }
    for (const Json& json : cases) {
        SCOPED_TRACE(json.dump());
        std::string copied;
        try {
            copied = EncryptedSyncRow::fromJson(json).toJson().dump();
        } catch (const std::exception& error) {
            copied = error.what();
        }
        // Works on a copy, because the untouched object is needed afterwards to compare the kept
        // members.
        Json page = json;
        std::string moved;
        try {
            moved = EncryptedSyncRow::fromJson(std::move(page)).toJson().dump();
        } catch (const std::exception& error) {
            moved = error.what();
        }
        EXPECT_EQ(moved, copied);
        // Checked after failed reads too. Had the whole object been moved out, the lookup on page
        // would yield null here and the comparison would fail.
        for (const char* kept : {"table_name", "row_id", "updated_at"}) {
            EXPECT_EQ(page[kept], json[kept]);
        }
    }
}

TEST(EncryptedSyncRowJson, VersionsAndSequenceDefaults) {
    Json json = backendRow();
    json["row_version"] = 5;
    // Without a base_version, the base is one below the row version: 5 gives 4, and the default
    // row version 1 gives 0 below.
    EXPECT_EQ(EncryptedSyncRow::fromJson(json).baseVersion, 4);
    const EncryptedSyncRow bare = EncryptedSyncRow::fromJson(backendRow());
    EXPECT_EQ(bare.rowVersion, 1);
    EXPECT_EQ(bare.baseVersion, 0);
    EXPECT_FALSE(bare.serverSeq);

    // Unlike the plain row's version, a fraction is cut here (42.9 gives 42), and an unusable
    // value leaves the sequence empty instead of giving 1. The boolean true is not taken as a
    // number.
    const std::vector<std::pair<Json, std::optional<std::int64_t>>> seqs = {
        {"42", 42}, {42.9, 42}, {true, std::nullopt}, {"x", std::nullopt}, {7, 7}};
    for (const auto& [value, expected] : seqs) {
        json["server_seq"] = value;
        EXPECT_EQ(EncryptedSyncRow::fromJson(json).serverSeq, expected) << value.dump();
    }
}

TEST(EncryptedSyncRowJson, MissingCipherFieldNamesTheRow) {
    Json json = backendRow();
    json.erase("nonce");
    try {
        EncryptedSyncRow::fromJson(json);
        FAIL();
    } catch (const SyncFormatException& error) {
        EXPECT_STREQ(error.what(), "Missing encrypted fields for row s1");
    }
    // A missing field is a format error that names the row; a field present with the wrong type is
    // a type error.
    json["nonce"] = 3;
    EXPECT_THROW(EncryptedSyncRow::fromJson(json), SyncTypeError);
}

TEST(EncryptedSyncRowJson, SentFormKeepsKeyOrderNullsAndReplacesFarFutureTimes) {
    EncryptedSyncRow row = EncryptedSyncRow::fromJson(backendRow());
    row.lastWriterDeviceId.reset();
    // Set so that the key list below proves server_seq stays out of the sent form even when the
    // row has one.
    row.serverSeq = 9;
    const Json sent = row.toJson();
    std::vector<std::string> keys;
    for (const auto& item : sent.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"table_name", "row_id", "encrypted_data", "nonce",
                                              "auth_tag", "updated_at", "deleted", "row_version",
                                              "base_version", "last_writer_device_id"}));
    EXPECT_TRUE(sent["last_writer_device_id"].is_null());

    // Year 10000 is out of range, so the time of writing is sent in its place. The clock is read
    // before toJson to give a lower bound, and the allowance of 1000 µs accepts a sent time that
    // lost its part below a millisecond.
    row.updatedAt = DateTime::utcFrom(10000, 1, 1);
    const DateTime before = DateTime::nowUtc();
    const auto sentTime = parseSyncTime(row.toJson()["updated_at"].get<std::string>());
    ASSERT_TRUE(sentTime);
    EXPECT_GE(sentTime->epochMicros, before.epochMicros - 1000);
    EXPECT_LT(sentTime->year(), 10000);
}

TEST(SyncTimestamps, NormalizeKeepsInRangeTimesAndFallsBackOtherwise) {
    const DateTime fallback = DateTime::utcFrom(2020, 1, 1);
    const DateTime local = DateTime::localFrom(2024, 6, 1, 12);
    EXPECT_EQ(normalizeSyncTimestamp(local, fallback), local.toUtc());
    // The two edges: the last day of year 0 and the first moment of year 10000 both lie just
    // outside the accepted years and give the fallback.
    EXPECT_EQ(normalizeSyncTimestamp(DateTime::utcFrom(0, 12, 31), fallback), fallback);
    EXPECT_EQ(normalizeSyncTimestamp(DateTime::utcFrom(10000, 1, 1), fallback), fallback);
    EXPECT_EQ(rowKey("user_settings", kSingletonRowId), "user_settings::__singleton__");
}

}  // namespace
}  // namespace kestrova::cloud_sync
