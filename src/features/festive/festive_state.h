// The festive state the note views read: whether the fun layer is on, the current seasonal event
// and its phase, the event a note's title names, and what a note row takes of it (the event, the
// cursed note and the cobweb levels). The layer that works out the calendar and the companions
// writes these holders; until it does, the state is "on, no event", so nothing festive shows.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "features/festive/cat_coat.h"
#include "features/festive/festive_calendar.h"

namespace kestrova::festive {

inline constexpr std::string_view kHalloween = "halloween";
inline constexpr std::string_view kBatDay = "bat-day";

// The one festive state every festive view reads. Compared by value: a scope notifies its
// dependants only when this changes.
struct Festive {
    bool enabled = true;
    std::optional<std::string> eventId{};  // set exactly when `phase` is
    std::optional<FestivePhase> phase{};
    bool batCompanion = false;
    std::optional<Argb> batColor{};
    bool catCompanion = false;
    std::optional<Argb> catColor{};
    CatCoat catCoat = catCoatOf(CatSkin::black);
    CatCoat wildCatCoat = catCoatOf(CatSkin::black);
    bool batFriend = true;
    bool catFriend = true;

    // True when `event` is the current event at `atLeast` or a later phase.
    bool isActive(std::string_view event, FestivePhase atLeast = FestivePhase::season) const;
    // The current event's row of the table; none without one.
    const FestiveEvent* event() const;
    std::optional<FestiveVisitor> visitor() const;

    friend bool operator==(const Festive&, const Festive&) = default;
};

// The layer switched off (companions off, both coats black, both friends).
inline Festive disabledFestive() {
    Festive f;
    f.enabled = false;
    return f;
}

// What the derivation takes of the user's preferences (owned by the settings).
struct FestivePreferences {
    bool fun = false;
    std::optional<bool> alwaysShowBat;
    std::optional<bool> showCat;
    std::optional<Argb> batColor{};
    std::optional<Argb> catColor{};
    std::optional<CatSkin> catSkin;
};

// The friendship facts the derivation takes (hearts and the wild cat's skin).
struct FestiveFriendshipFacts {
    int bat = 0;
    int cat = 0;
    CatSkin wildCatSkin = CatSkin::black;
};

// The state of `now` from the preferences and the friendship, either none while loading. Until
// the preferences are known the layer counts as off, so a user who switched it off never sees
// it flash on at start.
Festive deriveFestive(const std::optional<FestivePreferences>& prefs,
                      const std::optional<FestiveFriendshipFacts>& friendship,
                      const FestiveDateTime& now);

// The event a note title names: only a title that is exactly an event's keyword (trimmed, any
// letter case), e.g. "  HalloWeen ". None for an empty title or one that merely contains it.
std::optional<std::string> festiveEventForTitle(std::string_view title);

// "Halloween", "Christmas"…; the id itself for an id the calendar does not know.
std::string festiveEventTitle(std::string_view eventId);
// The spoken name of a note's event mark: "Halloween note".
std::string festiveMarkLabel(std::string_view eventId);

// What the note rows take of the festive layer for one frame of the list.
struct FestiveRowMarks {
    std::optional<std::string> eventId;  // the current event, for the notes its title names
    std::optional<std::int64_t> cursedThoughtId;
    std::shared_ptr<const std::map<std::int64_t, int>> cobwebLevels;

    bool cursed(std::int64_t thoughtId) const { return cursedThoughtId == thoughtId; }
    int cobwebLevel(std::int64_t thoughtId) const;
};

// Outside Halloween the cursed note and the cobwebs are off, whatever the holders still say.
FestiveRowMarks festiveRowMarks(const Festive& festive, std::optional<std::int64_t> cursedThoughtId,
                                std::shared_ptr<const std::map<std::int64_t, int>> cobwebLevels);

}  // namespace kestrova::festive
