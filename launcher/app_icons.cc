/*
 * Puts one extra folder on GTK's default icon theme path and forces the theme to load through a
 * lookup whose answer is dropped.
 */
#include "app_icons.h"

#include <gtk/gtk.h>

#include <cstdlib>

namespace kestrova::launcher {

std::string appIconDir() {
    // An empty variable counts as unset; otherwise the folder would come out as /icons at the
    // filesystem root.
    if (const char* dir = std::getenv("KESTROVA_ASSET_DIR"); dir != nullptr && *dir != '\0')
        return std::string(dir) + "/icons";
    return std::string(KESTROVA_APP_ASSET_DIR) + "/icons";
}

void prepareIconTheme(const char* firstIcon) {
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    if (theme == nullptr)
        return;
    const std::string dir = appIconDir();
    gchar** path = nullptr;
    gint count = 0;
    gtk_icon_theme_get_search_path(theme, &path, &count);
    bool present = false;
    for (gint i = 0; i < count && !present; ++i)
        present = dir == path[i];
    g_strfreev(path);
    if (!present)
        gtk_icon_theme_append_search_path(theme, dir.c_str());
    gtk_icon_theme_has_icon(theme, firstIcon);
}

}  // namespace kestrova::launcher
