// The usage counters of a note (`thought_activities`): the daily character buckets every writer
// keeps, and the new state of a row after a recorded edit, open or reading time. The buckets are
// a JSON object from "YYYY-MM-DDT00:00:00.000Z" (midnight UTC of the day) to the characters
// added that day, kept in the order the days were first added; a recorded edit keeps the last
// eight UTC days and sums them into `chars_added7d`. Rows arrive from other devices too, so
// every reader tolerates malformed text and the counters saturate instead of overflowing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/time/date_time.h"
#include "db/gen/thought_activities.h"

namespace kestrova::db {

// Day key to characters, in insertion order.
using DailyCharBuckets = std::vector<std::pair<std::string, std::int64_t>>;

// NULL, empty, non-JSON and non-object text read as no buckets. A value becomes a whole number:
// integers as they are, reals rounded half away from zero, texts parsed as integers (0 when they
// do not parse), anything else 0.
DailyCharBuckets readDailyCharBuckets(const std::optional<std::string>& stored);

// The JSON text of the buckets, keys in order.
std::string encodeDailyCharBuckets(const DailyCharBuckets& buckets);

// The bucket key of the UTC calendar day of `moment`: "2025-03-07T00:00:00.000Z".
std::string dailyCharBucketKey(const DateTime& moment);

struct DailyCharBucketsUpdate {
    std::string json;           // the new `daily_char_buckets`
    std::int64_t charsAdded7d;  // the sum of the buckets kept
    std::int64_t charsAdded;    // the characters the edit counts (never negative)
};

// Adds the edit's characters (a negative count adds 0) to today's bucket, drops buckets whose key
// is a time before midnight UTC of the day seven days (604,800 s) before now, keeps keys that are
// no time, and sums what remains.
DailyCharBucketsUpdate addCharsToDailyBuckets(const std::optional<std::string>& stored,
                                              std::int64_t reportedChars, const DateTime& now);

// The score as stored: a NaN or infinite score is kept as 0.0.
double storedDecayedScore(double score);

// The row after one recorded edit: buckets and `chars_added7d`, `edit_count` + 1,
// `total_written_chars` + the characters, `last_edited_at` and `updated_at` now, `version` + 1,
// this device as last writer. The score is the caller's to recompute.
ThoughtActivity recordActivityEdit(const ThoughtActivity& row, std::int64_t reportedChars,
                                   const DateTime& now, const std::string& deviceId);

// The row after a recorded open: `open_count` + 1, `last_opened_at` and `updated_at` now,
// `version` + 1, this device as last writer.
ThoughtActivity recordActivityOpen(const ThoughtActivity& row, const DateTime& now,
                                   const std::string& deviceId);

// The row after reading for `readMs` whole milliseconds; nullopt (nothing to write) below 1 ms.
std::optional<ThoughtActivity> recordActivityReading(const ThoughtActivity& row,
                                                     std::int64_t readMs, const DateTime& now,
                                                     const std::string& deviceId);

// a + b, held at the ends of the 64-bit range.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) noexcept;

}  // namespace kestrova::db
