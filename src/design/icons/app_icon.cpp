#include "design/icons/app_icon.h"

#include <cstdlib>

namespace kestrova::design {

AppIconSource appIconSource(AppIcon icon) {
    switch (icon) {
        case AppIcon::back:
            return {"go-previous-symbolic", {}};
        case AppIcon::home:
            return {"go-home-symbolic", {}};
        case AppIcon::search:
            return {"system-search-symbolic", {}};
        case AppIcon::settings:
            return {"emblem-system-symbolic", {}};
        case AppIcon::moreActions:
            return {"view-more-symbolic", {}};
        case AppIcon::add:
            return {"list-add-symbolic", {}};
        case AppIcon::close:
            return {"window-close-symbolic", {}};
        case AppIcon::pin:
            return {{}, "pin-symbolic.svg"};
        case AppIcon::archive:
            return {"folder-download-symbolic", {}};
        case AppIcon::unarchive:
            return {"folder-open-symbolic", {}};
        case AppIcon::trash:
            return {"user-trash-symbolic", {}};
        case AppIcon::move:
            return {"folder-symbolic", {}};
        case AppIcon::share:
            return {"emblem-shared-symbolic", {}};
        case AppIcon::copy:
            return {"edit-copy-symbolic", {}};
        case AppIcon::sensitive:
            return {"changes-prevent-symbolic", {}};
        case AppIcon::folder:
            return {"folder-symbolic", {}};
        case AppIcon::note:
            return {"text-x-generic-symbolic", {}};
        case AppIcon::task:
            return {"object-select-symbolic", {}};
        case AppIcon::calendar:
            return {"x-office-calendar-symbolic", {}};
        case AppIcon::chat:
            return {{}, "chat-bubble-symbolic.svg"};
        case AppIcon::fitMap:
            return {"zoom-fit-best-symbolic", {}};
        case AppIcon::mapKey:
            return {"dialog-information-symbolic", {}};
        case AppIcon::sync:
            return {"emblem-synchronizing-symbolic", {}};
        case AppIcon::check:
            return {"object-select-symbolic", {}};
    }
    return {"image-missing-symbolic", {}};
}

std::string designAssetDir() {
    if (const char* dir = std::getenv("KESTROVA_ASSET_DIR"); dir != nullptr && *dir != '\0') {
        return dir;
    }
    return KESTROVA_DESIGN_ASSET_DIR;
}

}  // namespace kestrova::design
