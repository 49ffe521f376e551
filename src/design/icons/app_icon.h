// The icons logic refers to, by meaning; mapped once to Adwaita symbolic icon names or to our
// own SVGs in assets/icons.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrova::design {

enum class AppIcon {
    back,
    home,
    search,
    settings,
    moreActions,
    add,
    close,
    pin,
    archive,
    unarchive,
    trash,
    move,
    share,
    copy,
    sensitive,
    folder,
    newFolder,
    note,
    task,
    calendar,
    chat,
    fitMap,
    mapKey,
    sync,
    check,
    due,
    reminder,
    forward,
    undo,
    redo,
    noteLink,
    exportDocument,
    fullScreen,
    process,
    pinned,
    sparkle,
    visible,
    hidden,
    unlink,
    starMap,
};

struct AppIconSource {
    std::string_view themeName;  // icon-theme name (Adwaita symbolic); empty when none fits
    std::string_view assetFile;  // file under assets/icons when the theme has none
};

AppIconSource appIconSource(AppIcon icon);

// Every AppIcon, for code that walks the table.
const std::vector<AppIcon>& allAppIcons();

// The icon-theme name to show for a name the logic gives: a symbolic name as it is, and the
// Material names that toasts and actions carry ("push_pin", "visibility_off", "error") as the
// symbolic icon that stands for them; an unknown name gives "".
std::string_view themeIconName(std::string_view name);

// The names of the Material set that themeIconName knows.
const std::vector<std::string_view>& knownMaterialIconNames();

// The folder of our own SVGs (designAssetDir() + "/icons"), which the app adds to the icon
// theme's search path so that they are found by name like the theme's own.
std::string appIconDir();

// The assets folder: $KESTROVA_ASSET_DIR when set, else the one the build was made from.
std::string designAssetDir();

}  // namespace kestrova::design
