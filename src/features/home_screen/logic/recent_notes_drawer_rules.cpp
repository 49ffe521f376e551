/*
 * Rounds the width down to whole pixels, and lets a failure outrank every other body state.
 */
#include "features/home_screen/logic/recent_notes_drawer_rules.h"

#include <algorithm>
#include <cmath>

namespace kestrova::home {

int recentNotesDrawerWidth(int windowWidth) {
    // A 400 px window gives 336; from 429 px on the cap of 360 holds.
    return std::clamp(static_cast<int>(std::floor(windowWidth * 0.84)), 0, 360);
}

RecentNotesBody recentNotesBody(bool failed, bool hasValue, bool empty) {
    if (failed) {
        return RecentNotesBody::failed;
    }
    if (!hasValue) {
        return RecentNotesBody::nothing;  // still loading
    }
    return empty ? RecentNotesBody::empty : RecentNotesBody::list;
}

}  // namespace kestrova::home
