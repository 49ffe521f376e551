// The first evidence order: the window of a message asking about today's or this week's plans.
#include <string>

#include "core/text/case.h"
#include "core/text/regex.h"
#include "features/ai/harness/library/ai_day_mentions.h"
#include "features/ai/harness/library/ai_note_index.h"
#include "features/ai/harness/library/ai_note_lines.h"

namespace kestrova::ai {

namespace {

// Compiles a pattern in ECMAScript syntax. numberedWeek and otherPeriod skip this helper and guard
// their edges with \p{L}\p{N} lookarounds instead of \b.
text::Regex ecma(std::string_view pattern) {
    return text::Regex(pattern, {.syntax = text::RegexSyntax::EcmaScript});
}

// Group 1 holds the week number, 0 to 53. The lookahead rejects a longer number: in "week 123"
// both 12 and 1 are followed by another digit, so nothing matches.
const text::Regex& numberedWeek() {
    static const text::Regex re(
        R"((?<![\p{L}\p{N}])(?:week|wk|uke|w)[ .-]*(5[0-3]|[1-4]?[0-9])(?![\p{L}\p{N}]))");
    return re;
}
const text::Regex& yearPattern() {
    static const auto re = ecma(R"(\b(?:19|20)\d{2}\b)");
    return re;
}
const text::Regex& thisWeek() {
    static const auto re = ecma(R"(\b(?:this week|denne uk(?:e|en|a))\b)");
    return re;
}
const text::Regex& today() {
    static const auto re = ecma(R"(\b(?:today|i dag|idag)\b)");
    return re;
}
const text::Regex& planning() {
    static const auto re = ecma(
        R"(\b(?:plans?|schedule|appointments?|plan(?:er|ene|en)?|avtaler?|timeplan(?:en)?|ukeplan(?:en)?|hva skal jeg)\b)");
    return re;
}
const text::Regex& agenda() {
    static const auto re = ecma(R"(\b(?:my agenda|min agenda|agendaen min|på agendaen)\b)");
    return re;
}
// Any of these words makes forMessage give no window, since the message then points at some other
// day or period.
const text::Regex& otherPeriod() {
    static const text::Regex re(
        "(?<![\\p{L}\\p{N}])(?:yesterday|tomorrow|last|next|previous|past|earlier|ago|old|"
        "recently|lately|what was|what were|what did|historical|month|year|i går|igår|i morgen|"
        "imorgen|forrige|sist|siste|neste|tidligere|gammel|gamle|historisk|måned|året|år|nylig|"
        "hva var|hva hadde|hva gjorde|monday|tuesday|wednesday|thursday|friday|saturday|sunday|"
        "mandag|tirsdag|onsdag|torsdag|fredag|lørdag|søndag|january|januar|february|februar|"
        "march|mars|april|may|mai|june|juni|july|juli|august|september|october|oktober|november|"
        "december|desember)(?![\\p{L}\\p{N}])");
    return re;
}

// Searching resumes after the copied match, so inserted text is not scanned again. "from" must not
// be empty, or the position would never advance.
std::string replaceAll(const std::string& s, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(s.size());
    std::size_t copied = 0;
    for (std::size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, copied)) {
        out.append(s, copied, pos - copied);
        out.append(to);
        copied = pos + from.size();
    }
    out.append(s, copied, std::string::npos);
    return out;
}

// Counting in UTC makes each day exactly 86'400'000'000 microseconds, so clock changes cannot
// shift the difference between two days.
long long daysFromCivil(const AiCalendarDay& d) {
    return DateTime::utcFrom(d.year, d.month, d.day).epochMicros / 86'400'000'000LL;
}

}  // namespace

AiInitialEvidenceOrder AiInitialEvidenceOrder::forMessage(std::string_view message,
                                                          const DateTime& now) {
    // The patterns are written in lower case with single spaces, so the text is brought to that
    // form before any of them runs.
    const std::string normal = squeezeWhitespace(replaceAll(text::toLower(message), "’", "'"));
    if (!AiDayMentions::find(normal, true).empty())
        return none();
    if (numberedWeek().contains(normal) || yearPattern().contains(normal) ||
        otherPeriod().contains(normal))
        return none();
    // An agenda phrase counts as planning and needs no period: "my agenda" alone selects the whole
    // week.
    const bool isAgenda = agenda().contains(normal);
    const bool isPlanning = isAgenda || planning().contains(normal);
    const bool isToday = today().contains(normal);
    const bool isThisWeek = thisWeek().contains(normal);
    // "My plans today" passes and gives one day. "My plans" alone fails for lack of a period, and
    // naming both today and this week fails because the two windows conflict.
    if (!isPlanning || (!isAgenda && !isToday && !isThisWeek) || (isToday && isThisWeek))
        return none();
    const auto local = now.toLocal().parts();
    const AiCalendarDay day{local.year, local.month, local.day};
    AiInitialEvidenceOrder order;
    if (isToday) {
        order.start_ = day;
        order.dayCount_ = 1;
    } else {
        // Goes back to Monday, which weekday() counts as 1: a Wednesday is 3, so it moves back two
        // days.
        order.start_ = day.plusDays(-(day.weekday() - 1));
        order.dayCount_ = 7;
    }
    return order;
}

// A seven-day window starts on Monday, so three days later is the Thursday whose year names the
// ISO week. Monday 30 December 2024 gives 2 January 2025, hence 2025.
int AiInitialEvidenceOrder::weekYear() const {
    return start_ ? start_->plusDays(3).year : 0;
}

int AiInitialEvidenceOrder::weekNumber() const {
    if (!start_)
        return 0;
    // 4 January is always in ISO week 1, so its Monday starts the count. For 10 March 2025 that
    // Monday is 30 December 2024, 70 days earlier, and 70 / 7 + 1 is week 11.
    const AiCalendarDay jan4{weekYear(), 1, 4};
    const AiCalendarDay monday = jan4.plusDays(-(jan4.weekday() - 1));
    return static_cast<int>((daysFromCivil(*start_) - daysFromCivil(monday)) / 7) + 1;
}

bool AiInitialEvidenceOrder::coversTitle(std::string_view title) const {
    if (!start_)
        return false;
    const auto mentions = AiDayMentions::find(title, true);
    for (int i = 0; i < dayCount_; ++i) {
        const auto d = start_->plusDays(i);
        const AiDayMention asMention{d.month, d.day, d.year};
        for (const auto& m : mentions) {
            if (asMention.sameDay(m))
                return true;
        }
    }
    // A one-day window is decided by day mentions alone; a title naming the week does not count as
    // today.
    if (dayCount_ != 7)
        return false;
    const std::string lower = text::toLower(title);
    const std::string year = std::to_string(weekYear());
    // One differing year is enough to reject the title, so "Week 11 2024" does not pass for week
    // 11 of 2025. A title without a year is still tried by week number.
    for (const auto& m : yearPattern().findAll(lower)) {
        if (m.group() != year)
            return false;
    }
    const int week = weekNumber();
    for (const auto& m : numberedWeek().findAll(lower)) {
        // Group 1 is one or two digits, so stoi can neither fail nor overflow.
        if (std::stoi(std::string(m.group(1))) == week)
            return true;
    }
    return false;
}

// Moves covered notes to the front and keeps the incoming order inside both groups. No match is
// dropped; one whose note is not in the index goes with the rest.
std::vector<AiSearchMatch> AiInitialEvidenceOrder::order(const std::vector<AiSearchMatch>& matches,
                                                         const AiNoteIndex& index) const {
    if (!start_)
        return matches;
    std::vector<AiSearchMatch> first;
    std::vector<AiSearchMatch> rest;
    for (const auto& m : matches) {
        const auto* note = index.noteEntry(m.noteId);
        (note && coversTitle(note->title) ? first : rest).push_back(m);
    }
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

}  // namespace kestrova::ai
