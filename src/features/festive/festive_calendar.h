// The festive calendar: the fixed table of seasonal events, the local date-time the layer reads,
// and the rule that finds the event (and its phase) of a day. Pure functions of their inputs, so
// a test moves the whole layer to any moment by handing it another clock.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrova::festive {

// Ordered: a phase is "at or beyond" another by this order.
enum class FestivePhase { season, peak, day };

// A local wall-clock reading (no zone: the festive day is the user's own calendar day).
struct FestiveDateTime {
    int year = 1970;
    unsigned month = 1;  // 1..12
    unsigned day = 1;    // 1..31
    int hour = 0, minute = 0, second = 0, millisecond = 0;

    friend bool operator==(const FestiveDateTime&, const FestiveDateTime&) = default;
};

// 0 = Monday .. 6 = Sunday.
int festiveWeekday(const FestiveDateTime& t);
// Local midnight of the same date / of the next calendar day (rolls months and years).
FestiveDateTime festiveMidnight(const FestiveDateTime& t);
FestiveDateTime festiveNextMidnight(const FestiveDateTime& t);
// Milliseconds from `from` to `to` as wall times (daylight-saving gaps are the caller's zone's).
std::int64_t festiveMillisBetween(const FestiveDateTime& from, const FestiveDateTime& to);
// The instant of a local wall time, in microseconds since 1970 (the database's encoding).
std::int64_t festiveEpochMicros(const FestiveDateTime& t);
// "2026-02-13": the day key of a date.
std::string festiveDayKey(const FestiveDateTime& t);
// Parses "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM[:SS]"; none for anything else.
std::optional<FestiveDateTime> parseFestiveDateTime(std::string_view text);

using FestiveClock = std::function<FestiveDateTime()>;
// The local time now. With KESTROVA_FESTIVE_NOW set to a parsable time the clock starts there
// and runs on in real time (for walking the festive screens on any date).
FestiveClock systemFestiveClock();

struct FestiveDate {
    unsigned month = 1;
    unsigned day = 1;
    // Index of the day in the leap reference year: 1 Jan 0, 29 Feb 59, 31 Dec 365.
    int ordinal() const;
};

struct FestiveWindow {
    FestiveDate start;
    FestiveDate end;
    bool (*test)(const FestiveDateTime&) = nullptr;  // when set, it alone decides
    bool contains(const FestiveDateTime& date) const;
};

enum class FestiveVisitor { bat, cat };

using ArgbPair = std::pair<std::uint32_t, std::uint32_t>;
struct FestiveAurora {
    ArgbPair firstBlob, secondBlob, thirdBlob, sweep;
};

struct FestiveEvent {
    std::string_view id;
    std::string_view title;
    FestiveWindow window;
    std::optional<FestiveWindow> dayWindow;
    std::vector<std::string_view> phrases;
    std::vector<std::string_view> peakPhrases;
    std::string_view palette;  // the prism palette's name; empty for none
    bool prismLine = false;
    std::optional<FestiveAurora> aurora;
    std::vector<std::string_view> titleKeywords;
    std::optional<std::string_view> greeting;
    std::optional<FestiveVisitor> visitor;

    // At `season` the phrases; at `peak` or `day` followed by the peak phrases, each once.
    std::vector<std::string_view> phrasesFor(FestivePhase phase) const;
    // "FestiveEvent(halloween)".
    std::string text() const;
};

bool isFridayThe13th(const FestiveDateTime& date);

// The 21 events in table order (the first that holds a date wins).
std::span<const FestiveEvent> festiveEvents();
const FestiveEvent* festiveEventById(std::string_view id);

struct FestiveMatch {
    const FestiveEvent* event = nullptr;
    FestivePhase phase = FestivePhase::peak;
};

// The first event whose day window holds the date (phase day) or else whose window does (peak).
std::optional<FestiveMatch> festiveMatch(const FestiveDateTime& now,
                                         std::span<const FestiveEvent> table = festiveEvents());

// The AI working line's phrases at `now`: the event's, else the night's before 05:00, else none.
std::optional<std::vector<std::string_view>> festiveWorkingPhrases(const FestiveDateTime& now);

}  // namespace kestrova::festive
