/*
 * Checks the small value types around sync: the text of enumerations, exceptions and download
 * states, the order in which imported rows are sorted, and the readers that turn loosely typed
 * JSON into numbers, times, maps and slices. For the import order, a plain pairwise comparator
 * defined here acts as the reference, and the keyed sort must produce the same sequence of row
 * pointers. The reader tests mostly separate three outcomes: a value, an empty or fallback result,
 * and an exception.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "features/cloud_sync/models/import_value_readers.h"
#include "features/cloud_sync/models/sync_enums.h"
#include "features/cloud_sync/models/sync_values.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::cloud_sync {
namespace {

TEST(SyncEnumerations, PrintAsTypeAndValue) {
    EXPECT_EQ(toString(SyncActivitySource::manual), "SyncActivitySource.manual");
    // auto and union are C++ keywords, so the enumerators end in an underscore; the printed names
    // must not.
    EXPECT_EQ(toString(SyncActivitySource::auto_), "SyncActivitySource.auto");
    EXPECT_EQ(toString(LegacyFlagRule::union_), "LegacyFlagRule.union");
    EXPECT_EQ(toString(MediaAssetDownloadOutcome::storageNotConfigured),
              "MediaAssetDownloadOutcome.storageNotConfigured");
    EXPECT_EQ(toString(PendingLinkKind::riverParent), "_PendingLinkKind.riverParent");
}

TEST(SyncExceptions, PrintTheirTypeAndKeepTheBareMessage) {
    const SessionExpiredException expired("Please sign in to continue syncing.");
    EXPECT_STREQ(expired.what(), "SessionExpiredException: Please sign in to continue syncing.");
    EXPECT_EQ(expired.message(), "Please sign in to continue syncing.");
    // The detail is appended in parentheses, whereas the code of the deletion exception below
    // follows the type name.
    EXPECT_STREQ(SyncUnreachableException("Offline", "socket closed").what(),
                 "SyncUnreachableException: Offline (socket closed)");
    EXPECT_STREQ(CloudAccountDeletionException("403", "Not allowed").what(),
                 "CloudAccountDeletionException(403): Not allowed");
}

TEST(SyncValues, EqualityAndTextForms) {
    const DateTime at = DateTime::utcFrom(2024, 1, 1);
    // An unknown total prints as a question mark, and an empty error text is left out along with
    // its comma.
    EXPECT_EQ(
        (MediaDownloadState{MediaDownloadStage::downloading, 10, std::nullopt, {}}).toString(),
        "MediaDownloadState(MediaDownloadStage.downloading, 10/?)");
    EXPECT_EQ((MediaDownloadState{MediaDownloadStage::failed, 1, 9, "offline"}).toString(),
              "MediaDownloadState(MediaDownloadStage.failed, 1/9, offline)");
    // Cursors compare by moment, so the local form of the same time is equal to the UTC form.
    EXPECT_EQ((SyncRowsDownloadCursor{at, "t", "r"}),
              (SyncRowsDownloadCursor{at.toLocal(), "t", "r"}));
    EXPECT_NE((SyncRowsDownloadCursor{at, "t", "r"}), (SyncRowsDownloadCursor{at, "t", "s"}));
    EXPECT_EQ((SyncRowsDownloadCursor{at, "t", "r"}).toString(),
              "(2024-01-01T00:00:00.000Z, t, r)");
}

// The import order, compared pair by pair: the keyed sort must agree with it.
bool byCreationThenSyncId(const SyncRow& a, const SyncRow& b) {
    const auto createdAt = [](const SyncRow& r) -> std::optional<DateTime> {
        const auto it = r.data.find("createdAt");
        // A createdAt that is not text, or is text that does not parse, counts the same as a
        // missing one.
        return it != r.data.end() && it->is_string()
                   ? parseSyncTime(it->get_ref<const std::string&>())
                   : std::nullopt;
    };
    const auto ta = createdAt(a);
    const auto tb = createdAt(b);
    if (ta && tb && !ta->isAtSameMomentAs(*tb)) {
        return ta->isBefore(*tb);
    }
    // Dated rows must come before undated ones for the order to be consistent. If mixed pairs went
    // by id, z dated 1 January, a dated 2 January and an undated m would form a circle: z before a
    // by time, a before m and m before z by id.
    if (ta.has_value() != tb.has_value()) {
        return ta.has_value();
    }
    return a.rowId < b.rowId;
}

TEST(SyncValues, ImportOrderPutsDatedRowsFirstThenById) {
    // The update time is the same in all rows, so only createdAt and the id can decide the order.
    auto row = [](std::string id, Json data) {
        return SyncRow("thoughts", std::move(id), std::move(data), DateTime::utcFrom(2024), false,
                       1, std::nullopt);
    };
    std::vector<SyncRow> rows = {
        row("b", Json::object()), row("z", {{"createdAt", "2024-01-02T00:00:00Z"}}),
        row("a", {{"createdAt", "not a time"}}), row("y", {{"createdAt", "2024-01-01T00:00:00Z"}})};
    std::sort(rows.begin(), rows.end(), byCreationThenSyncId);
    std::vector<std::string> ids;
    for (const auto& r : rows) {
        ids.push_back(r.rowId);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"y", "z", "a", "b"}));

    // The keyed sort gives the comparator's order, with the chosen rows ahead and ties stable.
    rows.push_back(row("c", {{"createdAt", "2024-01-01T02:00:00+02:00"}, {"first", true}}));
    rows.push_back(row("b", {{"first", true}}));
    rows.push_back(row("x", {{"createdAt", "2024-01-01T00:00:00Z"}}));
    // Pointers are collected only after the last push_back, since growing the vector may move the
    // rows and leave earlier pointers dangling.
    std::vector<const SyncRow*> order;
    for (const auto& r : rows) {
        order.push_back(&r);
    }
    std::vector<const SyncRow*> expected = order;
    const auto first = [](const SyncRow& r) { return r.data.contains("first"); };
    std::stable_sort(expected.begin(), expected.end(), [&](const SyncRow* a, const SyncRow* b) {
        if (first(*a) != first(*b)) {
            return first(*a);
        }
        return byCreationThenSyncId(*a, *b);
    });
    // The plus sign turns the lambda, which captures nothing, into a plain function pointer.
    sortByCreationThenSyncId(order, +first);
    // Comparing pointers tells the two rows with id b apart, which the id list below cannot do.
    EXPECT_EQ(order, expected);
    ids.clear();
    for (const SyncRow* r : order) {
        ids.push_back(r->rowId);
    }
    // The chosen rows c and b lead, dated before undated. Then x precedes y by id because their
    // moments are equal, z follows a day later, and the undated a and b close the list.
    EXPECT_EQ(ids, (std::vector<std::string>{"c", "b", "x", "y", "z", "a", "b"}));
}

TEST(ImportValueReaders, ParseJsonInt) {
    for (const Json& twelve : {Json(12), Json(12.9), Json("12")}) {
        EXPECT_EQ(parseJsonInt(twelve), 12) << twelve.dump();
    }
    // A fraction is cut only when it is a JSON number: 12.9 gives 12, but the text "12.5" gives
    // nothing. Neither true nor a list holding a number is converted.
    for (const Json& none : {Json("12.5"), Json(true), Json::array({1}), Json(nullptr)}) {
        EXPECT_EQ(parseJsonInt(none), std::nullopt) << none.dump();
    }
}

TEST(ImportValueReaders, EpochMillisAgreeAcrossForms) {
    const DateTime at = DateTime::utcFrom(2024, 3, 5, 7, 8, 9, 123);
    const auto millis = at.epochMillis();
    // Text made of digits is read as milliseconds and other text as an ISO time. The sample has no
    // microseconds, so no form loses precision.
    EXPECT_EQ(readEpochMillis(Json(std::to_string(millis))), millis);
    EXPECT_EQ(readEpochMillis(Json(at.toIso8601String())), millis);
    EXPECT_EQ(readEpochMillis(at), millis);
    EXPECT_EQ(readEpochMillis(Json(nullptr)), std::nullopt);
    EXPECT_THROW(readEpochMillis(Json("soon")), SyncFormatException);
}

TEST(ImportValueReaders, UtcTimeReaderFallsBackForNonTimes) {
    const DateTime fallback = DateTime::localFrom(2023, 5, 6, 7);
    // The fallback is a local time on purpose: it must be returned in UTC as well.
    EXPECT_EQ(readUtcTime(Json(nullptr), fallback), fallback.toUtc());
    EXPECT_EQ(readUtcTime(Json(false), fallback), fallback.toUtc());
    EXPECT_EQ(readUtcTime(Json(1000), fallback), DateTime::fromMillis(1000, true));
    EXPECT_EQ(readUtcTime(Json("2024-01-01T01:00:00+01:00"), fallback), DateTime::utcFrom(2024));
    // Only values such as null and false fall back. A number beyond the time range or unreadable
    // text throws, so a damaged time is not silently replaced.
    EXPECT_THROW(readUtcTime(Json(9e18), fallback), SyncFormatException);
    EXPECT_THROW(readUtcTime(Json("x"), fallback), SyncFormatException);
}

TEST(ImportValueReaders, StringMapKeepsTextEntriesOnly) {
    // The number under b is dropped, not turned into text. Input that is no object, is broken,
    // blank or absent gives an empty map without throwing.
    EXPECT_EQ(decodeStringMap(R"({"a":"x","b":1,"c":"y"})"), (StringMap{{"a", "x"}, {"c", "y"}}));
    for (const char* empty : {"[1]", "{broken", "", "  "}) {
        EXPECT_TRUE(decodeStringMap(empty).empty()) << empty;
    }
    EXPECT_TRUE(decodeStringMap(std::nullopt).empty());
}

TEST(ImportValueReaders, SlicesOf200) {
    // 401 is two full slices and one item over, so the short last slice is covered. An empty list
    // gives no slices at all, not one empty slice.
    const std::vector<int> items(401, 1);
    const auto slices = slicesOf(items);
    ASSERT_EQ(slices.size(), 3U);
    EXPECT_EQ(slices[0].size(), 200U);
    EXPECT_EQ(slices[1].size(), 200U);
    EXPECT_EQ(slices[2].size(), 1U);
    EXPECT_TRUE(slicesOf(std::vector<int>{}).empty());
}

}  // namespace
}  // namespace kestrova::cloud_sync
