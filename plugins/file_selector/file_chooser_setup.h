// Turns the file selector's options into a configured toolkit file chooser.
#pragma once

#include "engine/plugins/file_selector.h"

#include <gtk/gtk.h>

#include <string>

namespace kestrova::platform::plugin {

// A toolkit filter matching the entry's MIME types and extensions (any letter case). The caller
// owns the returned reference.
GtkFileFilter* buildFileFilter(const FileTypeFilter& filter);

// The glob pattern for one extension, e.g. "png" or ".png" -> "*.[pP][nN][gG]".
std::string extensionPattern(const std::string& extension);

void configureOpenChooser(GtkFileChooser* chooser, const OpenFileOptions& options);
void configureSaveChooser(GtkFileChooser* chooser, const SaveFileOptions& options);
void configureDirectoryChooser(GtkFileChooser* chooser, const DirectoryOptions& options);

}  // namespace kestrova::platform::plugin
