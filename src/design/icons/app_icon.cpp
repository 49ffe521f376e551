/*
 * Turns icon meanings into names or files that can be drawn, by two separate routes. An AppIcon
 * goes through a switch that yields either a theme icon name or an SVG file name; a text name goes
 * through themeIconName, which passes symbolic names on and looks others up in a constant table.
 * The list of known Material names is built from that same table, so lookup and list cannot drift
 * apart. The asset folder is worked out afresh on each call.
 */
#include "design/icons/app_icon.h"

#include <cstdlib>

namespace kestrova::design {

// Each case fills exactly one of the two fields, so a caller tests which one is non-empty. With no
// default label, a compiler that warns about unhandled enumerators will point here when AppIcon
// grows. The mapping can't be reversed: move and folder share one name, as do task and check.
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
        // This case and chat are the ones that name a file instead of a theme icon. Without its
        // suffix, the file name is the theme name that push_pin_outlined maps to below.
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
        case AppIcon::newFolder:
            return {"folder-new-symbolic", {}};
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
        case AppIcon::due:
            return {"appointment-soon-symbolic", {}};
        case AppIcon::reminder:
            return {"alarm-symbolic", {}};
        case AppIcon::forward:
            return {"go-next-symbolic", {}};
        case AppIcon::undo:
            return {"edit-undo-symbolic", {}};
        case AppIcon::redo:
            return {"edit-redo-symbolic", {}};
        case AppIcon::noteLink:
            return {"insert-link-symbolic", {}};
        case AppIcon::exportDocument:
            return {"document-send-symbolic", {}};
        case AppIcon::fullScreen:
            return {"view-fullscreen-symbolic", {}};
        case AppIcon::process:
            return {"mail-forward-symbolic", {}};
        case AppIcon::pinned:
            return {"view-pin-symbolic", {}};
        case AppIcon::sparkle:
            return {"starred-symbolic", {}};
        case AppIcon::visible:
            return {"view-reveal-symbolic", {}};
        case AppIcon::hidden:
            return {"view-conceal-symbolic", {}};
        case AppIcon::unlink:
            return {"edit-cut-symbolic", {}};
        case AppIcon::starMap:
            return {"weather-clear-night-symbolic", {}};
    }
    // Reached only when the argument holds a value outside the enumerators, such as one cast from
    // an integer.
    return {"image-missing-symbolic", {}};
}

// The list is kept by hand, apart from the enum and the switch, so a new AppIcon must be added
// here too or code that walks it will miss it. The order isn't the enum's: newFolder comes last
// here, so an index can't be cast to an AppIcon.
const std::vector<AppIcon>& allAppIcons() {
    static const std::vector<AppIcon> icons = {
        AppIcon::back,        AppIcon::home,      AppIcon::search,         AppIcon::settings,
        AppIcon::moreActions, AppIcon::add,       AppIcon::close,          AppIcon::pin,
        AppIcon::archive,     AppIcon::unarchive, AppIcon::trash,          AppIcon::move,
        AppIcon::share,       AppIcon::copy,      AppIcon::sensitive,      AppIcon::folder,
        AppIcon::note,        AppIcon::task,      AppIcon::calendar,       AppIcon::chat,
        AppIcon::fitMap,      AppIcon::mapKey,    AppIcon::sync,           AppIcon::check,
        AppIcon::due,         AppIcon::reminder,  AppIcon::forward,        AppIcon::undo,
        AppIcon::redo,        AppIcon::noteLink,  AppIcon::exportDocument, AppIcon::fullScreen,
        AppIcon::process,     AppIcon::pinned,    AppIcon::sparkle,        AppIcon::visible,
        AppIcon::hidden,      AppIcon::unlink,    AppIcon::starMap,        AppIcon::newFolder,
    };
    return icons;
}

namespace {

struct MaterialIcon {
    std::string_view material;
    std::string_view theme;
};

// Theme icons may repeat, but a Material name must not: the lookup stops at the first match, so a
// second row would be ignored.
constexpr MaterialIcon kMaterialIcons[] = {
    {"push_pin", "view-pin-symbolic"},
    {"push_pin_outlined", "pin-symbolic"},
    {"archive_outlined", "folder-download-symbolic"},
    {"unarchive_outlined", "folder-open-symbolic"},
    {"delete_outline", "user-trash-symbolic"},
    {"error", "dialog-error-symbolic"},
    {"error_outline", "dialog-error-symbolic"},
    {"info", "dialog-information-symbolic"},
    {"info_outline", "dialog-information-symbolic"},
    {"task", "object-select-symbolic"},
    {"check_box", "checkbox-checked-symbolic"},
    {"check_box_outline_blank", "checkbox-symbolic"},
    {"flag", "appointment-soon-symbolic"},
    {"outlined_flag", "appointment-missed-symbolic"},
    {"notifications_outlined", "alarm-symbolic"},
    {"notifications_off_outlined", "notifications-disabled-symbolic"},
    {"task_alt", "object-select-symbolic"},
    {"event", "x-office-calendar-symbolic"},
    {"visibility", "view-reveal-symbolic"},
    {"visibility_off", "view-conceal-symbolic"},
    {"lock", "changes-prevent-symbolic"},
    {"lock_open", "changes-allow-symbolic"},
    {"check", "object-select-symbolic"},
    {"check_circle", "object-select-symbolic"},
    {"content_copy", "edit-copy-symbolic"},
    {"sync", "emblem-synchronizing-symbolic"},
    {"cloud_off", "network-offline-symbolic"},
    {"warning", "dialog-warning-symbolic"},
    {"undo", "edit-undo-symbolic"},
};

}  // namespace

// Any name ending in -symbolic is returned without a check that a theme has it. That result views
// the caller's own characters and must not outlive them, while a table result views a literal. For
// example, "visibility_off" fails the suffix test, matches its row and gives
// "view-conceal-symbolic".
std::string_view themeIconName(std::string_view name) {
    if (name.ends_with("-symbolic")) {
        return name;
    }
    for (const auto& icon : kMaterialIcons) {
        // Whole names are compared, case included, so push_pin does not catch push_pin_outlined.
        if (icon.material == name) {
            return icon.theme;
        }
    }
    // This view has a null data(), so test empty() before handing it to a C API.
    return {};
}

const std::vector<std::string_view>& knownMaterialIconNames() {
    // The lambda runs once, at the first call; a new table row is enough to make its name appear
    // here, in table order.
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> out;
        for (const auto& icon : kMaterialIcons) {
            out.push_back(icon.material);
        }
        return out;
    }();
    return names;
}

std::string appIconDir() {
    return designAssetDir() + "/icons";
}

std::string designAssetDir() {
    // A variable set to empty text counts as unset; otherwise appIconDir() would give /icons at
    // the file system root.
    if (const char* dir = std::getenv("KESTROVA_ASSET_DIR"); dir != nullptr && *dir != '\0') {
        return dir;
    }
    return KESTROVA_DESIGN_ASSET_DIR;
}

}  // namespace kestrova::design
