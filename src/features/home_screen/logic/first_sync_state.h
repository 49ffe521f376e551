// Why the first cloud download waits: the terms are not accepted, the encryption password is
// missing, or the user said "Not now". The downloading-notes card turns a hold into a message and
// a button to continue.
#pragma once

#include <optional>

namespace kestrova::home {

enum class FirstSyncHold { needsPassword, needsTerms, paused };

struct FirstSyncState {
    std::optional<FirstSyncHold> hold;
    // The account's cloud copy was found empty (a first computer): its first pass brings no
    // notes down, so nothing here waits for one.
    bool cloudEmpty = false;
    friend bool operator==(const FirstSyncState&, const FirstSyncState&) = default;
};

}  // namespace kestrova::home
