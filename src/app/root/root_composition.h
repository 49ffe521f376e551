// The check of the root's composition: every port of RootDependencies is set by the code that
// composes the app. A port left unset is a feature the user silently never gets, so the check
// names it: a debug build refuses to start, a release build logs the names and runs with inert
// stand-ins in their place (the feature is missing, the app is not down).
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "core/log/debug_log.h"

namespace kestrova::app {

struct RootDependencies;

// A Debug build refuses an unset port.
inline constexpr bool kStrictRootComposition = debugLogEnabled();

// Thrown by a debug build's check; what() names the unset ports.
class RootCompositionError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

// The names of the ports left unset ("services.flushPendingRelabels"), in declaration order.
// Ports whose absence is documented as a choice (lock recovery, error reporter, the sync mark's
// own reader) are not listed.
std::vector<std::string> unsetRootPorts(const RootDependencies& deps);

// Runs the check and returns the unset ports. With `strict` (the default in a debug build) it
// throws RootCompositionError naming them; otherwise it logs them and fills each with an inert
// stand-in.
std::vector<std::string> checkRootComposition(RootDependencies& deps,
                                              bool strict = kStrictRootComposition);

}  // namespace kestrova::app
