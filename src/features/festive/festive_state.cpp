/*
 * Turns preferences, friendship facts and a date into one Festive value, and that value into the
 * marks for note rows. Nothing here keeps state, so equal inputs give equal results. The event is
 * held as an id and looked up in the calendar table when its details are needed.
 */
#include "features/festive/festive_state.h"

#include <utility>

#include "core/text/case.h"
#include "core/text/whitespace.h"

namespace kestrova::festive {

// Relies on FestivePhase being ordered from earlier to later. With no current event, which
// includes the disabled layer, the answer is false.
bool Festive::isActive(std::string_view event, FestivePhase atLeast) const {
    return eventId && phase && *eventId == event && *phase >= atLeast;
}

const FestiveEvent* Festive::event() const {
    return eventId ? festiveEventById(*eventId) : nullptr;
}

std::optional<FestiveVisitor> Festive::visitor() const {
    const FestiveEvent* e = event();
    return e ? e->visitor : std::nullopt;
}

Festive deriveFestive(const std::optional<FestivePreferences>& prefs,
                      const std::optional<FestiveFriendshipFacts>& friendship,
                      const FestiveDateTime& now) {
    if (!prefs || !prefs->fun) {
        return disabledFestive();
    }
    Festive f;
    if (const auto match = festiveMatch(now)) {
        f.eventId = std::string(match->event->id);
        f.phase = match->phase;
    }
    // Three hearts make a friend: 2 is not enough, 3 is. While the friendship is unknown both
    // count as friends, so a companion the user switched on is not hidden.
    f.batFriend = friendship ? friendship->bat >= 3 : true;
    f.catFriend = friendship ? friendship->cat >= 3 : true;
    f.batCompanion = prefs->alwaysShowBat.value_or(false) && f.batFriend;
    f.catCompanion = prefs->showCat.value_or(false) && f.catFriend;
    f.batColor = prefs->batColor;
    f.catColor = prefs->catColor;
    // The cat's coat is chosen in order: custom colour, chosen skin, then the wild cat's skin.
    // wildCatCoat below ignores the first two.
    const CatSkin wild = friendship ? friendship->wildCatSkin : CatSkin::black;
    if (prefs->catColor) {
        f.catCoat = customCatCoat(*prefs->catColor);
    } else {
        f.catCoat = catCoatOf(prefs->catSkin.value_or(wild));
    }
    f.wildCatCoat = catCoatOf(wild);
    return f;
}

// Only the title is lowercased, so the table's keywords must already be in lower case to match. If
// two events shared a keyword, the first in the table would win.
std::optional<std::string> festiveEventForTitle(std::string_view title) {
    const std::string key = text::toLower(text::trim(title));
    if (key.empty()) {
        return std::nullopt;
    }
    for (const FestiveEvent& e : festiveEvents()) {
        for (std::string_view k : e.titleKeywords) {
            if (k == key) {
                return std::string(e.id);
            }
        }
    }
    return std::nullopt;
}

std::string festiveEventTitle(std::string_view eventId) {
    const FestiveEvent* e = festiveEventById(eventId);
    return e ? std::string(e->title) : std::string(eventId);
}

std::string festiveMarkLabel(std::string_view eventId) {
    return festiveEventTitle(eventId) + " note";
}

// No map at all and a map without this note both mean no web.
int FestiveRowMarks::cobwebLevel(std::int64_t thoughtId) const {
    if (!cobwebLevels) {
        return 0;
    }
    const auto it = cobwebLevels->find(thoughtId);
    return it == cobwebLevels->end() ? 0 : it->second;
}

FestiveRowMarks festiveRowMarks(const Festive& festive, std::optional<std::int64_t> cursedThoughtId,
                                std::shared_ptr<const std::map<std::int64_t, int>> cobwebLevels) {
    FestiveRowMarks marks;
    if (!festive.enabled) {
        return marks;
    }
    marks.eventId = festive.eventId;
    // The event id above is passed on for every event, but these two need Halloween at its season
    // phase or later. Moving the pointer shares the map without copying it.
    if (festive.isActive(kHalloween)) {
        marks.cursedThoughtId = cursedThoughtId;
        marks.cobwebLevels = std::move(cobwebLevels);
    }
    return marks;
}

}  // namespace kestrova::festive
