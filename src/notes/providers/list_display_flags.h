// Developer switches of how note lists and folder trees look, read where they act (the note rows,
// the folder destination picker). In this build both are fixed on; there is no setter.
#pragma once

#include "core/state/notifier.h"

namespace kestrova {

// Note list rows show their accent (when the theme carries no ink tokens).
class ThoughtListAccentEnabledNotifier : public Notifier<bool> {
  public:
    bool build() override { return true; }
};

// The folder destination picker animates (unless reduced motion is on).
class RiverTreeMotionEnabledNotifier : public Notifier<bool> {
  public:
    bool build() override { return true; }
};

inline const auto thoughtListAccentEnabledProvider =
    NotifierProvider<ThoughtListAccentEnabledNotifier>(
        {.name = "thoughtListAccentEnabledProvider"});
inline const auto riverTreeMotionEnabledProvider =
    NotifierProvider<RiverTreeMotionEnabledNotifier>({.name = "riverTreeMotionEnabledProvider"});

}  // namespace kestrova
