// What the bat host keeps about the bat as the user's companion and about the session, without
// any drawing: the year the bat became the companion (kept in the preferences), whether it still
// is the companion, the session that a long absence ends, and the companion's next act.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "features/festive/festive_state.h"

namespace kestrova {
class PreferencesStore;
}

namespace kestrova::festive {

inline constexpr std::string_view kBatCompanionKey = "festive_bat_companion_v1";
// Away this long or longer and the next return starts a new session.
inline constexpr std::int64_t kBatSessionGapMs = 30 * 60 * 1000;

class BatCompanionYear {
  public:
    explicit BatCompanionYear(std::shared_ptr<PreferencesStore> prefs);

    // Reads the stored year; a value that is not an integer counts as none. True when one was
    // found.
    bool load();
    std::optional<int> year() const { return year_; }
    // The year in memory changes at once and governs; the store follows (removed for none).
    void set(std::optional<int> year);
    // The bat is the companion: the stored year is this festive year and the bat is the
    // current event's visitor.
    bool isCompanion(const Festive& festive, int festiveYear) const;

  private:
    std::shared_ptr<PreferencesStore> prefs_;
    std::optional<int> year_;
};

// One session of regular visits: a visit at most once, and the roll whether the bat comes.
class BatSession {
  public:
    void paused(std::int64_t nowMs);
    // True when the absence ended the session: the visit and the roll are forgotten.
    bool resumed(std::int64_t nowMs);

    bool visited = false;
    std::optional<bool> visitRoll;

  private:
    std::optional<std::int64_t> pausedAt_;
};

enum class BatCompanionAct { toggleSleep, move };
// The companion's act, given whether the user is busy, how many other perches it could move to
// and a roll uniform in [0, 1): it moves on a roll below 0.3 when it can.
BatCompanionAct batCompanionAct(bool userBusy, std::size_t otherPerches, double roll);

}  // namespace kestrova::festive
