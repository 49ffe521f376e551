/*
 * Picks a calendar entry's colour by falling through from the most specific source to the theme's
 * primary colour, and picks a text colour by comparing luminance contrast. The functions keep no
 * state, so the same inputs give the same colour.
 */
#include "features/calendar/logic/calendar_colors.h"

#include <cmath>

#include "core/time/civil.h"
#include "notes/logic/river_colors.h"

namespace kestrova::calendar {

design::Argb providerColor(CalendarProvider provider) {
    switch (provider) {
        case CalendarProvider::google:
            return 0xFF4285F4;
        case CalendarProvider::microsoft:
            return 0xFF0078D4;
        case CalendarProvider::appleEventKit:
        case CalendarProvider::appleCaldav:
            return 0xFF8E8E93;
    }
    return 0xFF4285F4;
}

design::Argb folderIdColor(std::int64_t id) {
    // The floored remainder keeps the hue in 0 to 359: id 725 gives 5 and id -10 gives 350, where
    // the built-in % would give -10.
    const auto hue = static_cast<double>(time::floorMod<std::int64_t>(id, 360));
    return design::fromHsl({1.0, hue, 0.6, 0.72});
}

design::Argb riverColor(const db::River& river) {
    return home::riverDisplayColor(river.id, river.colorValue);
}

design::Argb entryColor(const CalendarCommitmentEntry& entry,
                        const std::map<std::int64_t, db::River>& riversById, design::Argb primary) {
    if (entry.external) {
        return providerColor(entry.external->provider);
    }
    const auto key = entry.riverKey();
    if (!key) {
        return primary;
    }
    // A key without a row in the map still gets a stable colour from its id, so the entry does not
    // look like one without a folder.
    if (const auto it = riversById.find(*key); it != riversById.end()) {
        return riverColor(it->second);
    }
    return folderIdColor(*key);
}

design::Argb monthEntryColor(const CalendarCommitmentEntry& entry, design::Argb primary) {
    if (entry.external) {
        return providerColor(entry.external->provider);
    }
    if (entry.river) {
        return riverColor(*entry.river);
    }
    if (!entry.thought || !entry.thought->riverId) {
        return primary;
    }
    return folderIdColor(*entry.thought->riverId);
}

design::Argb mostReadableOf(design::Argb background, const std::vector<design::Argb>& candidates) {
    const double bg = home::relativeLuminance(design::withAlpha(background, 255));
    // The list must not be empty, as front() has no value then. Transparency is dropped from both
    // sides before comparing.
    design::Argb best = design::withAlpha(candidates.front(), 255);
    double bestRatio = -1;
    for (const design::Argb c : candidates) {
        const design::Argb opaque = design::withAlpha(c, 255);
        const double l = home::relativeLuminance(opaque);
        // Lighter over darker, so the ratio is at least 1 whichever side is lighter; black against
        // white gives 1.05 / 0.05 = 21. The first candidate therefore always beats the initial -1.
        const double ratio = (std::max(l, bg) + 0.05) / (std::min(l, bg) + 0.05);
        if (ratio > bestRatio) {
            bestRatio = ratio;
            best = opaque;
        }
    }
    return best;
}

}  // namespace kestrova::calendar
