// The lenient payload readers, extension normalisation, echo recognition, the folder-cycle test
// and the editing protection that the sync import relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "db/tables/active_thought_editing_tracker.h"
#include "db/tables/row_import_helpers.h"

namespace kestrova::db {
namespace {

// Runs the pure import helpers through tables of inputs and expected results, then drives the
// editing tracker with a clock the test sets by hand. The payload readers never throw on the odd
// values listed here: they answer with the caller's fallback or with no value. The tracker tests
// move `now` forwards and backwards between calls, so ages of exactly 300 s or of less than zero
// can be produced without waiting.
const Json kNull = nullptr;

// The fallback of -1.0 equals none of the valid results, so its use is visible. Text is trimmed
// before parsing, "NaN" and "Infinity" are refused although common parsers accept them, and true
// does not become 1.
TEST(PayloadReadersTest, FiniteDoubleTakesNumbersAndNumericTextOnly) {
    const struct {
        Json value;
        double expected;
    } cases[] = {
        {2.5, 2.5},
        {3, 3.0},
        {" 2.5 ", 2.5},
        {"abc", -1.0},
        {"NaN", -1.0},
        {"Infinity", -1.0},
        {std::numeric_limits<double>::infinity(), -1.0},
        {true, -1.0},
        {kNull, -1.0},
        {Json::array({1}), -1.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readFiniteDouble(c.value, -1.0), c.expected) << c.value.dump();
    }
}

// The two readers differ only on fractions: 3.9 becomes 4 with readInt and 3 with readNullableInt.
// Text must be a whole number, so "12.5" is refused by both although the number 3.5 is taken.
// Values beyond 64 signed bits count as unreadable and do not wrap; a plain cast of
// 18446744073709551615 would give -1.
TEST(PayloadReadersTest, IntRoundsHalfAwayAndNullableIntTruncates) {
    const struct {
        Json value;
        std::int64_t rounded;                  // readInt with fallback 0
        std::optional<std::int64_t> nullable;  // readNullableInt
    } cases[] = {
        {3.5, 4, 3},
        {-3.5, -4, -3},
        {3.9, 4, 3},
        {-3.9, -4, -3},
        {12, 12, 12},
        {"12", 12, 12},
        {" -7 ", -7, -7},
        {"12.5", 0, std::nullopt},
        {"ten", 0, std::nullopt},
        {true, 0, std::nullopt},
        {Json::object(), 0, std::nullopt},
        {kNull, 0, std::nullopt},
        {1e300, 0, std::nullopt},
        {"9223372036854775807", INT64_MAX, INT64_MAX},
        {"9223372036854775808", 0, std::nullopt},
        {"-9223372036854775808", INT64_MIN, INT64_MIN},
        {std::uint64_t{18446744073709551615ULL}, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readInt(c.value, 0), c.rounded) << c.value.dump();
        EXPECT_EQ(readNullableInt(c.value), c.nullable) << c.value.dump();
    }
    // The fallback is the caller's value, not a fixed 0.
    EXPECT_EQ(readInt(kNull, 42), 42);
}

TEST(PayloadReadersTest, BytesFromPayloadDecodesNonEmptyBase64Text) {
    // The letters stand for 0, 16, 8 and 3, six bits each, which regroup into the bytes 1, 2 and
    // 3. Empty text gives no value, not an empty blob.
    EXPECT_EQ(bytesFromPayload(Json("AQID")), (Blob{1, 2, 3}));
    EXPECT_EQ(bytesFromPayload(Json("")), std::nullopt);
    EXPECT_EQ(bytesFromPayload(Json(12)), std::nullopt);
    EXPECT_EQ(bytesFromPayload(Json("not base64!")), std::nullopt);
    EXPECT_EQ(bytesFromPayload(kNull), std::nullopt);
}

// Everything but letters and digits is dropped, inner dots included, so "tar.gz" becomes "targz"
// and "../../etc" loses its path. When nothing remains the result is no value, so callers need not
// test for an empty string.
TEST(FileExtensionTest, NormalisesToLowerCaseLettersAndDigits) {
    const struct {
        std::optional<std::string> in;
        std::optional<std::string> out;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"...", std::nullopt},
        {" .JPG ", "jpg"},
        {"tar.gz", "targz"},
        {"../../etc", "etc"},
        {"M4A", "m4a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalizeFileExtension(c.in), c.out) << c.in.value_or("<null>");
    }
}

TEST(FileExtensionTest, AssetExtensionFallsBackToTheMimeType) {
    const MimeExtensionLookup lookup = [](const std::optional<std::string>& mime) {
        return mime == "image/png" ? std::optional<std::string>("png") : std::nullopt;
    };
    MediaAsset asset;
    asset.fileExtension = ".PNG";
    asset.mimeType = "image/jpeg";
    // The asset's own extension wins, even though the MIME type says something else.
    EXPECT_EQ(fileExtensionForAsset(asset, lookup), "png");
    // This normalises to nothing, so the MIME type is asked. The lookup does not know image/jpeg,
    // and the result stays empty until the type changes to image/png.
    asset.fileExtension = " . ";
    EXPECT_EQ(fileExtensionForAsset(asset, lookup), std::nullopt);
    asset.mimeType = "image/png";
    EXPECT_EQ(fileExtensionForAsset(asset, lookup), "png");
}

// The first pair of arguments is the incoming row, the second the stored one. The version decides
// first: version 2 loses to 3 despite its later time. Time matters only between equal versions,
// and a full tie counts as not newer, which is how a device's own change coming back is
// recognised.
TEST(EchoRecognitionTest, HigherVersionThenLaterTimeWins) {
    const DateTime t = DateTime::fromSeconds(1'700'000'000);
    const DateTime later = DateTime::fromSeconds(1'700'000'001);
    EXPECT_FALSE(isIncomingNotNewer(t, 3, t, 2));
    EXPECT_TRUE(isIncomingNotNewer(later, 2, t, 3));
    EXPECT_FALSE(isIncomingNotNewer(later, 2, t, 2));
    EXPECT_TRUE(isIncomingNotNewer(t, 2, t, 2));
    EXPECT_TRUE(isIncomingNotNewer(t.toUtc(), 2, t, 2));  // compared as instants
}

// A missing or blank id never counts as our own, and case matters.
TEST(EchoRecognitionTest, OwnDeviceIdIsTrimmedAndExact) {
    EXPECT_TRUE(isOwnDeviceId("  device-1 ", "device-1"));
    EXPECT_FALSE(isOwnDeviceId("", "device-1"));
    EXPECT_FALSE(isOwnDeviceId("   ", "device-1"));
    EXPECT_FALSE(isOwnDeviceId(std::nullopt, "device-1"));
    EXPECT_FALSE(isOwnDeviceId("DEVICE-1", "device-1"));
}

// The arguments are the candidate parent, the folder to move, and all folders by id. For (3, 1)
// the walk goes 3, 2, 1 and meets the moved folder, so it is a cycle; for (1, 3) it ends at the
// root.
TEST(RiverCycleTest, WalksUpFromTheCandidate) {
    const auto folder = [](std::int64_t id, std::optional<std::int64_t> parent) {
        River r;
        r.id = id;
        r.parentRiverId = parent;
        return std::pair{id, r};
    };
    // A > B > C, and X <-> Y loop among themselves.
    const std::unordered_map<std::int64_t, River> folders = {
        folder(1, std::nullopt), folder(2, 1), folder(3, 2), folder(10, 11), folder(11, 10)};
    EXPECT_TRUE(wouldCreateRiverCycle(3, 1, folders));   // C as parent of A
    EXPECT_FALSE(wouldCreateRiverCycle(1, 3, folders));  // A as parent of C
    EXPECT_TRUE(wouldCreateRiverCycle(2, 2, folders));   // itself
    // The walk enters the loop 10, 11, 10 and must stop by itself without meeting 1. An unknown
    // parent such as 99, or none at all, simply ends it.
    EXPECT_FALSE(wouldCreateRiverCycle(10, 1, folders));
    EXPECT_FALSE(wouldCreateRiverCycle(99, 1, folders));
    EXPECT_FALSE(wouldCreateRiverCycle(std::nullopt, 1, folders));
}

class EditingTrackerTest : public ::testing::Test {
  protected:
    DateTime now = DateTime::fromSeconds(1'700'000'000);
    // The clock reads the fixture's `now` at the time of each call, so assigning to `now` changes
    // what the tracker sees at once.
    ActiveThoughtEditingTracker tracker{[this] { return now; }};
};

// The limit is inclusive, and one microsecond more ends the protection. Asking the question also
// removes the expired entry, so isEditingProtected changes the tracker's state.
TEST_F(EditingTrackerTest, RecentEditProtectsUpToExactlyThreeHundredSeconds) {
    tracker.recordLocalEdit(7);
    now = now.add(std::chrono::seconds(300));
    EXPECT_TRUE(tracker.isEditingProtected(7));
    now = now.add(std::chrono::microseconds(1));
    EXPECT_FALSE(tracker.isEditingProtected(7));
    EXPECT_EQ(tracker.trackedEditCount(), 0U);  // the stale entry is gone
}

TEST_F(EditingTrackerTest, OpenEditorProtectsAndFutureEditCountsAsRecent) {
    const std::string key = ActiveThoughtEditingTracker::editorKey(0x1234);
    // The number is written in decimal: 0x1234 is 4660.
    EXPECT_EQ(key, "thought-editor-4660");
    tracker.setEditorThought(key, 5);
    EXPECT_TRUE(tracker.isEditingProtected(5));
    // No edit was recorded for note 5, so its protection ends with the editor and no 300 s remain.
    tracker.removeEditor(key);
    EXPECT_FALSE(tracker.isEditingProtected(5));

    const DateTime real = now;
    now = now.add(std::chrono::seconds(60));
    tracker.recordLocalEdit(6);
    now = real;  // the clock went back
    // The edit lies 60 s ahead of the clock, so its age is negative. It still protects the note,
    // so a clock set back does not expose fresh work.
    EXPECT_TRUE(tracker.isEditingProtected(6));
}

// The list the import takes before its job holds what the question note by note answers.
TEST_F(EditingTrackerTest, TheListOfNotesBeingEditedHoldsWhatEachQuestionAnswers) {
    tracker.setEditorThought(ActiveThoughtEditingTracker::editorKey(1), 5);
    tracker.recordLocalEdit(7);
    now = now.add(std::chrono::seconds(200));
    tracker.recordLocalEdit(8);
    const DateTime real = now;
    now = now.add(std::chrono::seconds(200));
    tracker.recordLocalEdit(9);  // stamped after the clock set below: counts as recent
    now = real.add(std::chrono::seconds(101));  // 7 is 301 s old, 8 is 101 s old
    const std::set<std::int64_t> listed = tracker.editingProtectedIds();
    EXPECT_EQ(listed, (std::set<std::int64_t>{5, 8, 9}));
    // Note 6 was never tracked; it checks that both ways also agree on a plain no.
    for (const std::int64_t id : {5, 6, 7, 8, 9}) {
        EXPECT_EQ(listed.contains(id), tracker.isEditingProtected(id)) << id;
    }
    // The two are 8 and 9. Note 5 is protected by its open editor, which is not counted as an
    // edit.
    EXPECT_EQ(tracker.trackedEditCount(), 2U);  // the stale entry of 7 is gone
}

TEST_F(EditingTrackerTest, PrunesStaleEntriesOnlyPastSixtyThreeNotes) {
    for (std::int64_t id = 1; id <= 63; ++id) {
        tracker.recordLocalEdit(id);
    }
    now = now.add(std::chrono::seconds(301));
    // The new edit is itself the 64th entry and fresh, so it is the one that survives the pruning.
    tracker.recordLocalEdit(100);  // 64 tracked: the 63 stale ones go
    EXPECT_EQ(tracker.trackedEditCount(), 1U);

    ActiveThoughtEditingTracker small{[this] { return now; }};
    small.recordLocalEdit(1);
    now = now.add(std::chrono::seconds(301));
    small.recordLocalEdit(2);  // two notes tracked: nothing is pruned yet
    // Note 1 has expired but is still counted: below the threshold, recording leaves stale entries
    // until a question about them removes them.
    EXPECT_EQ(small.trackedEditCount(), 2U);
}

}  // namespace
}  // namespace kestrova::db
