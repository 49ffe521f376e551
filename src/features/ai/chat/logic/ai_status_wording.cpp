/*
 * Picks the phrase shown while a reply is being worked out or reviewed afterwards. Both entry
 * points advance by a step or tick, may let playfulPick replace the ordinary phrase, and otherwise
 * index a fixed list. Choices come from a hash instead of a random generator, so the same inputs
 * on the same local date and with the same seasonal list give the same phrase on every redraw. The
 * only state is the constant phrase lists.
 */
#include "features/ai/chat/logic/ai_status_wording.h"

#include <algorithm>

#include "core/time/civil.h"

namespace kestrova::ai {

namespace {

// The largest 31-bit value. Masking with it makes any number non-negative, which the remainders
// and list indices below rely on.
constexpr std::int64_t kMask = 2147483647;
constexpr std::string_view kEllipsis = "\u2026";

std::string withEllipsis(std::string_view phrase) {
    return std::string(phrase) + std::string(kEllipsis);
}

// Days since the first of January of the local year of `now`.
std::int64_t dayOfYear(const DateTimeParts& parts) {
    // Subtracting two day numbers accounts for leap years: the first of March gives 59 in 2025 and
    // 60 in 2024.
    return time::daysFromCivil(parts.year, static_cast<unsigned>(parts.month),
                               static_cast<unsigned>(parts.day)) -
           time::daysFromCivil(parts.year, 1, 1);
}

std::vector<std::string> seasonalList(const DateTimeParts& parts,
                                      const std::vector<std::string>& festivePhrases) {
    // Festive phrases take precedence over the night ones, which apply from 00:00 to 04:59 local
    // time.
    if (!festivePhrases.empty()) {
        return festivePhrases;
    }
    if (parts.hour < 5) {
        const auto& night = AiStatusWording::nightPhrases();
        return {night.begin(), night.end()};
    }
    return {};
}

}  // namespace

// Scrambles a number so that neighbouring inputs give unrelated results. Callers pass a value
// already masked to 31 bits; the product then stays below 2^58 and cannot overflow, and the result
// is again non-negative and within 31 bits. Zero maps to zero.
std::int64_t AiStatusWording::mix(std::int64_t x) {
    for (int round = 0; round < 2; ++round) {
        x = (((x >> 16) ^ x) * 73244475) & kMask;
    }
    return (x >> 16) ^ x;
}

std::optional<std::string> AiStatusWording::playfulPick(std::int64_t tick, std::int64_t seed,
                                                        const DateTime& now,
                                                        const std::vector<std::string_view>& list,
                                                        const std::vector<std::string>& seasonal) {
    const DateTimeParts parts = now.toLocal().parts();
    // A year is weighted by 400, more than the days it can have, so two dates do not share a sum
    // before masking. The mask also covers a negative seed.
    const std::int64_t h =
        mix((seed + tick * 7919 + static_cast<std::int64_t>(parts.year) * 400 + dayOfYear(parts)) &
            kMask);
    const std::vector<std::string> season = seasonalList(parts, seasonal);
    // A pick succeeds for roughly one hash in 18, or one in 6 when a seasonal list applies. In the
    // other cases the caller shows its ordinary phrase.
    const std::int64_t divisor = season.empty() ? 18 : 6;
    if (h % divisor != 0) {
        return std::nullopt;
    }
    // h is a multiple of the divisor here, so the quotient is used for the index. Taking h itself
    // modulo a list of 14 would reach only every second entry when the divisor is 18. For example
    // h = 36 with divisor 6 gives 6, and in a seasonal list of five that is entry 1.
    const std::int64_t index = h / divisor;
    // A seasonal list replaces the playful one entirely; the two are not mixed.
    if (!season.empty()) {
        return season[static_cast<std::size_t>(index % static_cast<std::int64_t>(season.size()))];
    }
    if (list.empty()) {
        return std::nullopt;
    }
    return std::string(
        list[static_cast<std::size_t>(index % static_cast<std::int64_t>(list.size()))]);
}

std::string AiStatusWording::working(std::int64_t seconds, const AiWordingFestive& festive,
                                     const DateTime& now) {
    // Checked before everything else so that no hashed pick can displace it. It covers the second
    // half of the step that runs from 40 to 43 seconds.
    if (festive.playful && (seconds == 42 || seconds == 43)) {
        return withEllipsis("working out the answer to everything");
    }
    // A phrase stays for four seconds. The count must not be negative, because the remainders
    // below are cast to unsigned indices.
    const std::int64_t step = seconds / 4;
    // After a minute, long-wait phrases alternate with the others. Second 60 is step 15, which is
    // odd and falls through; second 64 is step 16 and shows entry 8. Dividing by 8 advances the
    // list by one per even step, so second 72 wraps to entry 0.
    if (seconds > 59 && step % 2 == 0) {
        const auto& longWait = longWaitPhrases();
        return withEllipsis(longWait[static_cast<std::size_t>((seconds / 8) % 9)]);
    }
    // Step 0 is left out, so the first four seconds show the first working phrase.
    if (festive.playful && step >= 1) {
        if (auto pick =
                playfulPick(step, 0, now, playfulWorkingPhrases(), festive.seasonalPhrases)) {
            return withEllipsis(*pick);
        }
    }
    return withEllipsis(workingPhrases()[static_cast<std::size_t>(step % 22)]);
}

std::string AiStatusWording::reflecting(std::int64_t tick, const AiWordingFestive& festive,
                                        bool memory, std::int64_t messageId, bool skills,
                                        const DateTime& now) {
    std::vector<std::string_view> phrases;
    const auto add = [&phrases](const std::vector<std::string_view>& list) {
        for (const std::string_view phrase : list) {
            // Skips phrases already present, since the two review lists share one. With both flags
            // set the result has 19 entries, not 20, and the shared phrase does not come up twice
            // as often.
            if (std::find(phrases.begin(), phrases.end(), phrase) == phrases.end()) {
                phrases.push_back(phrase);
            }
        }
    };
    // With neither flag set the memory list is used, so the list is not empty when front() and the
    // remainder below need an entry.
    if (memory || !skills) {
        add(memoryReviewPhrases());
    }
    if (skills) {
        add(skillReviewPhrases());
    }
    // The opening phrase is fixed: both review lists begin with the same entry, so the flags do
    // not change it.
    if (tick <= 0) {
        return withEllipsis(phrases.front());
    }
    if (festive.playful) {
        if (auto pick = playfulPick(tick, messageId, now, playfulReviewPhrases(),
                                    festive.seasonalPhrases)) {
            return withEllipsis(*pick);
        }
    }
    const auto n = static_cast<std::int64_t>(phrases.size());
    return withEllipsis(phrases[static_cast<std::size_t>((tick + mix(messageId & kMask)) % n)]);
}

// The list is built on the first call and lives until the program ends, so the returned reference
// and its views of string literals stay valid. working() indexes it with a literal 22, which must
// change along with the number of entries.
const std::vector<std::string_view>& AiStatusWording::workingPhrases() {
    static const std::vector<std::string_view> list = {"pondering",
                                                       "contemplating",
                                                       "musing",
                                                       "mulling it over",
                                                       "considering",
                                                       "working it out",
                                                       "turning it over",
                                                       "connecting the dots",
                                                       "weighing it up",
                                                       "puzzling it out",
                                                       "ruminating",
                                                       "untangling it",
                                                       "thinking it through",
                                                       "sorting my thoughts",
                                                       "reading between the lines",
                                                       "piecing it together",
                                                       "sketching an answer",
                                                       "following the logic",
                                                       "gathering my thoughts",
                                                       "chewing on it",
                                                       "weighing the options",
                                                       "looking closer"};
    return list;
}

// The literal 9 in working() must match the number of entries here.
const std::vector<std::string_view>& AiStatusWording::longWaitPhrases() {
    static const std::vector<std::string_view> list = {"still with you",
                                                       "this one runs deep",
                                                       "going the long way round",
                                                       "worth the wait, hopefully",
                                                       "nearly there, probably",
                                                       "thinking extra hard",
                                                       "leaving no stone unturned",
                                                       "reading the fine print",
                                                       "doing this properly"};
    return list;
}

// May grow or shrink freely, as playfulPick uses the list's actual size.
const std::vector<std::string_view>& AiStatusWording::playfulWorkingPhrases() {
    static const std::vector<std::string_view> list = {"consulting the stars",
                                                       "asking Kestrovia",
                                                       "rummaging through the archives",
                                                       "following a thread",
                                                       "counting constellations",
                                                       "herding thoughts",
                                                       "staring into the middle distance",
                                                       "taking the scenic route",
                                                       "refracting",
                                                       "consulting my inner librarian",
                                                       "shuffling index cards",
                                                       "squinting thoughtfully",
                                                       "stroking an imaginary beard",
                                                       "lighting a tiny lantern",
                                                       "tracing the constellation",
                                                       "checking under the sofa cushions",
                                                       "warming up the neurons",
                                                       "brewing a fresh thought",
                                                       "drawing a mind map in the air",
                                                       "listening to the notes hum",
                                                       "aligning the facets",
                                                       "chasing a rainbow",
                                                       "splitting the light"};
    return list;
}

// The first entry is what a review opens with. Keep it identical to the first skill phrase, or the
// opening will depend on the flags.
const std::vector<std::string_view>& AiStatusWording::memoryReviewPhrases() {
    static const std::vector<std::string_view> list = {
        "reflecting on my work",       "tidying my memory",          "noting what matters",
        "jotting down what I learned", "remembering this for later", "filing away the good bits",
        "looking back on that",        "keeping what matters",       "updating my notes on you",
        "making a mental note",        "committing it to memory"};
    return list;
}

const std::vector<std::string_view>& AiStatusWording::skillReviewPhrases() {
    static const std::vector<std::string_view> list = {
        "reflecting on my work",   "sharpening my skills",     "refining how I work",
        "writing myself a how-to", "practising for next time", "learning from that",
        "improving my recipe",     "tuning my technique",      "taking notes on how that went"};
    return list;
}

const std::vector<std::string_view>& AiStatusWording::playfulReviewPhrases() {
    static const std::vector<std::string_view> list = {"asking Kestrovia to take notes",
                                                       "writing in my diary",
                                                       "sleeping on it, briefly",
                                                       "tying a string round my finger",
                                                       "polishing the lens",
                                                       "folding light into memory",
                                                       "pressing a flower in the book",
                                                       "adding a star to the map",
                                                       "dog-earing the good pages",
                                                       "labelling the jars",
                                                       "dusting the shelves",
                                                       "tucking this away somewhere safe",
                                                       "humming while I file",
                                                       "leaving myself a sticky note"};
    return list;
}

// Reached through seasonalList only, so at night these displace both playful lists and come up at
// the higher seasonal rate.
const std::vector<std::string_view>& AiStatusWording::nightPhrases() {
    static const std::vector<std::string_view> list = {
        "burning the midnight oil", "thinking by starlight", "keeping the lamp lit",
        "whispering, so as not to wake anyone", "counting stars instead of sheep"};
    return list;
}

}  // namespace kestrova::ai
