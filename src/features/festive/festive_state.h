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

namespace kestrova::festive {

inline constexpr std::string_view kHalloween = "halloween";

// Ordered: a phase is "at or beyond" another by this order.
enum class FestivePhase { season, peak, day };

struct Festive {
    bool enabled = true;
    std::optional<std::string> eventId;  // set exactly when `phase` is
    std::optional<FestivePhase> phase;

    // True when `event` is the current event at `atLeast` or a later phase.
    bool isActive(std::string_view event, FestivePhase atLeast = FestivePhase::season) const;

    friend bool operator==(const Festive&, const Festive&) = default;
};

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
