/*
 * Names the drop formats the list accepts and turns received data into either local paths or the
 * bytes of one picture.
 */
#include "features/home_screen/widgets/list_file_drop.h"

#include <glib.h>

#include <algorithm>

namespace kestrova::home {

std::vector<std::string> listFileDropFormats() {
    return {"image/png",  "image/jpeg", "image/gif", "image/webp",   "image/tiff",
            "image/heic", "image/heif", "image/bmp", "image/x-icon", "text/uri-list"};
}

std::vector<std::string> localPathsOfUriList(const std::string& uriList) {
    std::vector<std::string> paths;
    gchar** uris = g_uri_list_extract_uris(uriList.c_str());
    // A URI that is not a local file, or is malformed, gives null and is skipped; the others are
    // still taken.
    for (gchar** uri = uris; uri != nullptr && *uri != nullptr; ++uri) {
        // Web addresses dragged from a browser are no files of this device.
        if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
            paths.emplace_back(path);
            g_free(path);
        }
    }
    g_strfreev(uris);
    return paths;
}

std::vector<Gtk::TargetEntry> listFileDropTargets() {
    std::vector<Gtk::TargetEntry> targets;
    for (const auto& format : listFileDropFormats()) {
        // OTHER_APP refuses these formats from drags that start inside this application.
        targets.emplace_back(format, Gtk::TARGET_OTHER_APP);
    }
    return targets;
}

std::optional<ListFileDrop> listFileDropOf(const Gtk::SelectionData& data) {
    const std::string type = data.get_data_type();
    const auto formats = listFileDropFormats();
    if (std::find(formats.begin(), formats.end(), type) == formats.end()) {
        return std::nullopt;
    }
    ListFileDrop drop;
    if (type == "text/uri-list") {
        // Paths come only from a URI list; the picture fields then stay empty.
        drop.paths = localPathsOfUriList(data.get_data_as_string());
    } else if (data.get_length() > 0) {
        // The length is negative when the transfer failed, so it is tested before the bytes are
        // copied.
        drop.imageMimeType = type;
        const guint8* bytes = data.get_data();
        drop.imageBytes.assign(bytes, bytes + data.get_length());
    }
    // A known format without content still gives a drop, just an empty one.
    return drop;
}

}  // namespace kestrova::home
