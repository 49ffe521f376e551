/*
 * Lets a pending choice override the stored value for each switch, and reduces the form and the
 * edited name to the values to save.
 */
#include "features/home_screen/logic/river_details_form.h"

#include "core/text/whitespace.h"

namespace kestrova::home {

std::string thoughtCountLine(std::int64_t count, const char* kind) {
    return std::to_string(count) + " " + kind + " thought" + (count == 1 ? "" : "s");
}

bool RiverDetailsForm::landingOn() const {
    if (pendingLanding) {
        return *pendingLanding;
    }
    return landingId == riverId;
}

bool RiverDetailsForm::sensitiveShown() const {
    // Inheritance wins over a pending choice, so the switch stays on whatever the user picked.
    if (inheritedSensitive()) {
        return true;
    }
    return pendingSensitive.value_or(sensitive);
}

RiverDetailsSave planRiverDetailsSave(const RiverDetailsForm& form, const std::string& editedName,
                                      design::Argb color) {
    RiverDetailsSave save;
    const std::string trimmed(text::jsTrim(editedName));
    save.name = trimmed.empty() ? form.name : trimmed;
    save.color = color;
    save.pinned = form.pinnedShown();
    const bool was = form.sensitive;
    save.sensitive = form.pendingSensitive.value_or(was);
    // Both notices compare the new flag with the stored one, so at most one is set, and neither
    // when the flag is unchanged.
    save.announceMarking = save.sensitive && !was;
    save.showSensitiveFirst = was && !save.sensitive;
    const bool current = form.landingId == form.riverId;
    const bool wanted = form.pendingLanding.value_or(current);
    // Switching the landing on and back off leaves this unset, so the save carries no landing
    // change.
    if (wanted != current) {
        save.landing = wanted;
    }
    return save;
}

std::string deleteRiverQuestion(const std::string& name) {
    return "Are you really sure you want to delete \"" + name +
           "\"?\n\nAll thoughts in this river will be moved to Home.\nThis action cannot be "
           "undone.";
}

}  // namespace kestrova::home
