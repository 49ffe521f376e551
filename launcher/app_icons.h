// The application's own icon folder on the default icon theme's path, put there before the theme
// first loads.
#pragma once

#include <string>

namespace kestrova::launcher {

// The folder of the application's own icons: `$KESTROVA_ASSET_DIR/icons` when that is set, else
// the one the application was built with. The application adds the same folder itself and leaves
// the path alone when it is already there.
std::string appIconDir();

// Appends appIconDir() to the default icon theme's search path unless it is there, then has the
// theme read (its index and caches) by looking up `firstIcon`, the one it will be asked for first.
// Run while the application library loads: the main thread waits then anyway, and a folder appended
// after the theme's first load would make GTK read the whole theme again at the application's first
// icon.
void prepareIconTheme(const char* firstIcon);

}  // namespace kestrova::launcher
