// The folder details dialog's rules: the switches' values from the pending choices and the stored
// ones, the statistics lines, and what a save writes (the folder row, the landing folder, and
// whether sensitive notes must be shown first or the new marking announced).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "design/color.h"

namespace kestrova::home {

// "1 active thought" / "3 active thoughts"; the same for "archived".
std::string thoughtCountLine(std::int64_t count, const char* kind);

struct RiverDetailsForm {
    // The folder as the dialog opened it.
    std::int64_t riverId = 0;
    std::string name;
    bool pinned = false;     // had a pinned time
    bool sensitive = false;  // its own flag
    bool inherited = false;  // an enclosing folder is sensitive (only while its own flag is off)
    // The landing folder id; `landingKnown` false while it still loads.
    std::optional<std::int64_t> landingId{};
    bool landingKnown = true;
    // The user's pending choices; none leaves the stored value.
    std::optional<bool> pendingLanding{};
    std::optional<bool> pendingPin{};
    std::optional<bool> pendingSensitive{};

    bool landingOn() const;
    bool landingLocked() const { return !landingKnown; }
    bool pinnedShown() const { return pendingPin.value_or(pinned); }
    bool inheritedSensitive() const { return !sensitive && inherited; }
    bool sensitiveShown() const;
};

struct RiverDetailsSave {
    std::string name;  // the trimmed edit, or the name as opened when that is empty
    design::Argb color = 0;
    bool pinned = false;
    bool sensitive = false;  // inheritance is never written
    // Unmarking a sensitive folder first needs the hidden notes shown.
    bool showSensitiveFirst = false;
    // Marking it: the marking is announced after the dialog closes.
    bool announceMarking = false;
    // Set: the landing folder becomes this folder (true) or none (false).
    std::optional<bool> landing;
};

RiverDetailsSave planRiverDetailsSave(const RiverDetailsForm& form, const std::string& editedName,
                                      design::Argb color);

// The delete confirmation's text for the folder as opened.
std::string deleteRiverQuestion(const std::string& name);

}  // namespace kestrova::home
