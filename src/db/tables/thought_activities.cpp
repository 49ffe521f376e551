/*
 * Folds one edit, open or reading time into a new state of an activity row; nothing here touches
 * the database. An edit runs through addCharsToDailyBuckets, which decodes the stored text, adds
 * to today's bucket, drops old days, sums the rest and encodes it again. recordActivityEdit takes
 * the text, the sum and the counted characters from that one result, so the three agree. Opens and
 * readings leave the buckets and their sum as they were.
 */
#include "db/tables/thought_activities.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "core/json/json_reader.h"
#include "db/tables/row_import_helpers.h"

namespace kestrova::db {
namespace {

constexpr Duration kBucketWindow = std::chrono::seconds(604800);

// The move to UTC comes before the date is taken, so devices in different time zones write the
// same key for the same moment.
DateTime utcMidnightOf(const DateTime& moment) {
    const DateTimeParts p = moment.toUtc().parts();
    return DateTime::utcFrom(p.year, p.month, p.day);
}

}  // namespace

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) noexcept {
    std::int64_t out = 0;
    // A sum overflows just when both operands have the same sign, so the sign of `b` alone tells
    // which end was passed: the maximum plus 1 stays the maximum.
    if (__builtin_add_overflow(a, b, &out)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return out;
}

DailyCharBuckets readDailyCharBuckets(const std::optional<std::string>& stored) {
    DailyCharBuckets buckets;
    if (!stored || stored->empty()) {
        return buckets;
    }
    const Json parsed = readJsonOrDiscarded<Json>(*stored);
    if (!parsed.is_object()) {
        return buckets;
    }
    for (const auto& [key, value] : parsed.items()) {
        buckets.emplace_back(key, readInt(value, 0));
    }
    return buckets;
}

std::string encodeDailyCharBuckets(const DailyCharBuckets& buckets) {
    Json object = Json::object();
    for (const auto& [key, value] : buckets) {
        object[key] = value;
    }
    return object.dump();
}

std::string dailyCharBucketKey(const DateTime& moment) {
    return utcMidnightOf(moment).toIso8601String();
}

DailyCharBucketsUpdate addCharsToDailyBuckets(const std::optional<std::string>& stored,
                                              std::int64_t reportedChars, const DateTime& now) {
    // An edit reported as -5 counts as 0, yet today still gets a bucket when it has none.
    const std::int64_t added = std::max<std::int64_t>(reportedChars, 0);
    DailyCharBuckets buckets = readDailyCharBuckets(stored);

    const std::string today = dailyCharBucketKey(now);
    const auto todayIt = std::find_if(buckets.begin(), buckets.end(),
                                      [&](const auto& entry) { return entry.first == today; });
    if (todayIt == buckets.end()) {
        buckets.emplace_back(today, added);
    } else {
        todayIt->second = saturatingAdd(todayIt->second, added);
    }

    // Flooring the cutoff to midnight keeps whole days: at 2025-03-10T15:00Z it is
    // 2025-03-03T00:00Z, so 3 to 10 March stay, eight days. A bucket exactly at the cutoff is
    // kept.
    const DateTime cutoff = utcMidnightOf(now.subtract(kBucketWindow));
    std::erase_if(buckets, [&](const auto& entry) {
        const auto day = parseIso8601(entry.first);
        return day && day->isBefore(cutoff);
    });

    std::int64_t sum = 0;
    // Summed after the old days are gone, since this total becomes `charsAdded7d`; keys that are
    // no time still count in it.
    for (const auto& [key, value] : buckets) {
        sum = saturatingAdd(sum, value);
    }
    return {encodeDailyCharBuckets(buckets), sum, added};
}

double storedDecayedScore(double score) {
    return std::isfinite(score) ? score : 0.0;
}

ThoughtActivity recordActivityEdit(const ThoughtActivity& row, std::int64_t reportedChars,
                                   const DateTime& now, const std::string& deviceId) {
    const DailyCharBucketsUpdate buckets =
        addCharsToDailyBuckets(row.dailyCharBuckets, reportedChars, now);
    ThoughtActivity::Changes changes;
    changes.dailyCharBuckets = buckets.json;
    changes.charsAdded7d = buckets.charsAdded7d;
    changes.editCount = saturatingAdd(row.editCount, 1);
    // Adds the counted characters, not `reportedChars`, so a negative report cannot lower the
    // lifetime total: 100 with a report of -5 stays 100, while the edit count and version still
    // rise.
    changes.totalWrittenChars = saturatingAdd(row.totalWrittenChars, buckets.charsAdded);
    changes.lastEditedAt = now;
    changes.updatedAt = now;
    changes.version = saturatingAdd(row.version, 1);
    changes.lastWriterDeviceId = deviceId;
    return row.copyWith(changes);
}

ThoughtActivity recordActivityOpen(const ThoughtActivity& row, const DateTime& now,
                                   const std::string& deviceId) {
    ThoughtActivity::Changes changes;
    changes.openCount = saturatingAdd(row.openCount, 1);
    changes.lastOpenedAt = now;
    changes.updatedAt = now;
    changes.version = saturatingAdd(row.version, 1);
    changes.lastWriterDeviceId = deviceId;
    return row.copyWith(changes);
}

std::optional<ThoughtActivity> recordActivityReading(const ThoughtActivity& row,
                                                     std::int64_t readMs, const DateTime& now,
                                                     const std::string& deviceId) {
    // Stops before the version is raised, so a reading of 0 ms does not make the row look changed.
    if (readMs < 1) {
        return std::nullopt;
    }
    ThoughtActivity::Changes changes;
    changes.totalReadMs = saturatingAdd(row.totalReadMs, readMs);
    changes.updatedAt = now;
    changes.version = saturatingAdd(row.version, 1);
    changes.lastWriterDeviceId = deviceId;
    return row.copyWith(changes);
}

}  // namespace kestrova::db
