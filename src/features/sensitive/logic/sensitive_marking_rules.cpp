/*
 * Turns a sensitive mark into stored flags and wording for the user. Marking sets the notice flag
 * and the first-mark flag; the latter and the PIN state then choose between a PIN offer and a
 * snackbar. The notice flag, set by a mark or by a dismissal, later keeps the hidden-notes notice
 * away. Standard exceptions from the preferences are caught here, so a failing store changes the
 * answer but does not stop the marking.
 */
#include "features/sensitive/logic/sensitive_marking_rules.h"

namespace kestrova::sensitive {

MarkFollowUp recordSensitiveMark(PreferencesStore* preferences, bool hiddenNow,
                                 std::optional<bool> pinSet) {
    bool first = false;
    if (preferences != nullptr) {
        try {
            preferences->setBool(kHiddenNoticePreference, true);
        } catch (
            const std::exception&) {  // NOLINT(bugprone-empty-catch): only the notice shows again
        }
        // A try of its own, so that a failed write of the notice flag does not skip the first-mark
        // check.
        try {
            if (preferences->getBool(kFirstMarkPreference) != true) {
                preferences->setBool(kFirstMarkPreference, true);
                // Set only after the write went through; otherwise a mark that could not be
                // remembered would bring the offer again next time.
                first = true;
            }
        } catch (const std::exception&) {
            first = false;
        }
    }
    MarkFollowUp out;
    // An unreadable PIN state is not equal to false, so it leads to the snackbar. The first-mark
    // flag is spent all the same.
    out.offerPin = first && pinSet == false;
    if (!out.offerPin) {
        out.snackbar = hiddenNow ? "Marked sensitive. It's hidden until you show sensitive notes."
                                 : "Marked sensitive.";
    }
    return out;
}

std::string pinOfferTitle(bool hidden) {
    return hidden ? "Marked sensitive and hidden" : "Marked sensitive";
}

std::string pinOfferMessage(bool hidden) {
    return std::string(hidden ? "It stays hidden until you show sensitive notes."
                              : "It hides whenever sensitive notes do.") +
           " Without a PIN, anyone using this device can show them from Settings. Set a PIN so "
           "only you can.";
}

bool sensitiveHiddenNoticeDue(PreferencesStore* preferences, const SensitiveScope& scope,
                              bool sensitiveChatExists) {
    try {
        if (preferences != nullptr && preferences->getBool(kHiddenNoticePreference) == true) {
            return false;
        }
    } catch (const std::exception&) {
        // Unreadable preferences may hold a dismissal, so the notice stays away. Null preferences
        // are different: there the scope and the chats decide.
        return false;
    }
    if (!scope.thoughtIds.empty() || !scope.riverIds.empty()) {
        return true;
    }
    return sensitiveChatExists;
}

std::string sensitiveHiddenNoticeText(std::optional<bool> pinSet) {
    std::string text =
        "Notes, folders and chats marked sensitive are hidden everywhere until you show them, ";
    text += pinSet == true
                ? "with the eye beside your folders, or in Settings \u203a Sensitive notes"
                : "in Settings \u203a Sensitive notes";
    text += ". They are all still here.";
    if (pinSet == false) {
        text += " Set a PIN so only you can show them.";
    }
    return text;
}

void dismissSensitiveHiddenNotice(PreferencesStore* preferences) {
    if (preferences == nullptr) {
        return;
    }
    try {
        preferences->setBool(kHiddenNoticePreference, true);
    } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): dismissed for this view only
    }
}

}  // namespace kestrova::sensitive
