// The app-wide holders of the festive state that the note views watch. The festive runtime (its
// calendar, the cursed-note and cobweb queries) writes them; until then they hold the layer
// switched off, no cursed note and no cobwebs.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "core/state/providers.h"
#include "features/festive/festive_state.h"

namespace kestrova::festive {

class FestiveNotifier : public Notifier<Festive> {
  public:
    // Off until the festive layer has read the preferences, so it never flashes on at start.
    Festive build() override { return disabledFestive(); }
    void set(Festive next) { setState(std::move(next)); }
};

inline const auto festiveProvider = NotifierProvider<FestiveNotifier>({.name = "festiveProvider"});

class CursedThoughtIdNotifier : public Notifier<std::optional<std::int64_t>> {
  public:
    std::optional<std::int64_t> build() override { return std::nullopt; }
    void set(std::optional<std::int64_t> id) { setState(id); }
};

inline const auto cursedThoughtIdProvider =
    NotifierProvider<CursedThoughtIdNotifier>({.name = "cursedThoughtIdProvider"});

using CobwebLevels = std::shared_ptr<const std::map<std::int64_t, int>>;

// Note id to cobweb level (1..3); notes without cobwebs have no entry.
class CobwebLevelsNotifier : public Notifier<CobwebLevels> {
  public:
    CobwebLevels build() override { return std::make_shared<const std::map<std::int64_t, int>>(); }
    void set(std::map<std::int64_t, int> levels) {
        setState(std::make_shared<const std::map<std::int64_t, int>>(std::move(levels)));
    }
};

inline const auto cobwebLevelsProvider =
    NotifierProvider<CobwebLevelsNotifier>({.name = "cobwebLevelsProvider"});

// Raised by the settings when a festive preference changed, and by the account wiring when
// another account signed in: the festive runtime listens to both.
class FestiveSignalNotifier : public Notifier<int> {
  public:
    int build() override { return 0; }
    void raise() { setState(state() + 1); }
};

inline const auto festivePreferencesChangedProvider =
    NotifierProvider<FestiveSignalNotifier>({.name = "festivePreferencesChangedProvider"});
inline const auto festiveAccountChangedProvider =
    NotifierProvider<FestiveSignalNotifier>({.name = "festiveAccountChangedProvider"});

}  // namespace kestrova::festive
