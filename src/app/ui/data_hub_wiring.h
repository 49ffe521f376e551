// The data hub's app-side ports: the integrity check from the container, the usage snapshot
// from the sync engine, and the notes export over the app's database and the save dialog.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/state/provider_container.h"
#include "features/settings_screen/data_hub/ui/data_management_screen.h"
#include "features/settings_screen/files/services/media_asset_preview_loader.h"
#include "features/thought_editor/media/ui/attachment_preview.h"

namespace kestrova::cloud_sync {
class AppSyncEngine;
}

namespace kestrova::app {

void launchWithDesktopDefault(const std::string& path);

struct DataHubWiringInputs {
    ProviderContainer* container = nullptr;
    std::shared_ptr<cloud_sync::AppSyncEngine> engine;
    std::function<Gtk::Window*()> window = [] { return nullptr; };
    // Starts the desktop's application for a local file (the file previews' "Open").
    std::function<void(const std::string&)> launch = &launchWithDesktopDefault;
};

// Fills the ports that do not belong to the account flows.
void fillDataHubPorts(settings_data::DataHubPorts& ports, const DataHubWiringInputs& in);

}  // namespace kestrova::app

namespace kestrova::app {

// The previews' "Open" and "Open Externally": hands the local file to `launch` (the desktop's
// default application), telling the user by an error toast when the file is not here or the
// launch fails.
void openAssetExternally(const std::string& path,
                         const std::function<void(const std::string&, bool)>& toast,
                         const std::function<void(const std::string&)>& launch);
// What the file browser's preview of a file that is neither a picture nor audio shows.
media::AttachmentPreviewContent fileAssetPreviewContent(
    const settings_files::PreparedMediaAssetPreview& prepared);

// Serves the route "file-browser" with the settings' file browser.
void installFileBrowserScreen(const DataHubWiringInputs& in,
                              std::function<void(const std::string&, bool)> toast);
void removeFileBrowserScreen();
// The file browser itself; `leave` is its back button (the route's pop, or the settings page's).
std::unique_ptr<Gtk::Widget> makeFileBrowserScreen(
    const DataHubWiringInputs& in, std::function<void(const std::string&, bool)> toast,
    std::function<void()> leave);

// Reports the number of files the file browser would show (0 when they cannot be read) once
// counted and after every write to their tables, until the held value is dropped.
std::shared_ptr<void> watchVisibleMediaFileCount(ProviderContainer& container,
                                                 std::function<void(int)> count);

}  // namespace kestrova::app
