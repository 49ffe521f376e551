// Calendar days named in a text, in English and Norwegian forms ("2025-03-05", "5th of march",
// "mars 5", "5.3.24"), and the first evidence order: when a message asks about today's or this
// week's plans, the notes whose titles name a day of that window (or the week's number) come
// first.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/time/date_time.h"
#include "features/ai/harness/library/ai_search_match.h"

namespace kestrova::ai {

class AiNoteIndex;

struct AiDayMention {
    int month = 1;
    int day = 1;
    std::optional<int> year;
    friend bool operator==(const AiDayMention&, const AiDayMention&) = default;
    // Same month and day, and the years equal or one of them absent.
    bool sameDay(const AiDayMention& other) const;
};

namespace AiDayMentions {
// In the order found: ISO dates, day-month names, month-name days, then numeric dates (those
// without a year only with `yearlessNumbers`). Impossible days are left out.
std::vector<AiDayMention> find(std::string_view text, bool yearlessNumbers = false);
}  // namespace AiDayMentions

// A calendar date (no zone).
struct AiCalendarDay {
    int year = 1970;
    int month = 1;
    int day = 1;
    friend bool operator==(const AiCalendarDay&, const AiCalendarDay&) = default;
    AiCalendarDay plusDays(int days) const;
    int weekday() const;  // 1 = Monday ... 7 = Sunday
};

class AiInitialEvidenceOrder {
  public:
    static AiInitialEvidenceOrder none() { return {}; }
    // Today's or this week's window when the message asks for the plans or agenda of exactly
    // one of them and names no other period; `now` gives the local day.
    static AiInitialEvidenceOrder forMessage(std::string_view message, const DateTime& now);

    const std::optional<AiCalendarDay>& start() const { return start_; }
    int dayCount() const { return dayCount_; }
    bool coversTitle(std::string_view title) const;
    // The matches whose titles the window covers first; both groups keep their order.
    std::vector<AiSearchMatch> order(const std::vector<AiSearchMatch>& matches,
                                     const AiNoteIndex& index) const;
    // The ISO week number of a week window (the year of its Thursday).
    int weekNumber() const;
    int weekYear() const;

  private:
    std::optional<AiCalendarDay> start_;
    int dayCount_ = 0;
};

}  // namespace kestrova::ai
