// The icons logic refers to, by meaning; mapped once to Adwaita symbolic icon names or to our
// own SVGs in assets/icons.
#pragma once

#include <string>
#include <string_view>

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
    note,
    task,
    calendar,
    chat,
    fitMap,
    mapKey,
    sync,
    check,
};

struct AppIconSource {
    std::string_view themeName;  // icon-theme name (Adwaita symbolic); empty when none fits
    std::string_view assetFile;  // file under assets/icons when the theme has none
};

AppIconSource appIconSource(AppIcon icon);

// The assets folder: $KESTROVA_ASSET_DIR when set, else the one the build was made from.
std::string designAssetDir();

}  // namespace kestrova::design
