// Why the first cloud download waits: the terms are not accepted, the encryption password is
// missing, or the user said "Not now". The downloading-notes card turns a hold into a message and
// a button to continue.
#pragma once

#include <optional>

namespace kestrova::home {

enum class FirstSyncHold { needsPassword, needsTerms, paused };

struct FirstSyncState {
    std::optional<FirstSyncHold> hold;
    friend bool operator==(const FirstSyncState&, const FirstSyncState&) = default;
};

}  // namespace kestrova::home
