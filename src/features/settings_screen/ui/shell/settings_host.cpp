#include "features/settings_screen/ui/shell/settings_host.h"

namespace kestrova::settings {

std::string accountStatusText(AccountStatus status) {
    switch (status) {
        case AccountStatus::actionRequired:
            return "Action required";
        case AccountStatus::signedIn:
            return "Signed in";
        case AccountStatus::offline:
            return "Offline";
        case AccountStatus::disabled:
            break;
    }
    return "Disabled";
}

AccountStatus accountStatusFor(bool legalAcceptanceRequired, bool signedIn,
                               std::optional<bool> cloudSyncEnabled) {
    if (legalAcceptanceRequired) {
        return AccountStatus::actionRequired;
    }
    if (signedIn) {
        return AccountStatus::signedIn;
    }
    if (cloudSyncEnabled.value_or(true)) {
        return AccountStatus::offline;
    }
    return AccountStatus::disabled;
}

}  // namespace kestrova::settings
