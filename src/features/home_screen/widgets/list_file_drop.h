// Files dragged from the desktop onto the note list: the formats the list takes besides its own
// note drags (file lists and pictures), and what a drop of them holds.
#pragma once

#include <gtkmm/selectiondata.h>
#include <gtkmm/targetentry.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::home {

struct ListFileDrop {
    std::vector<std::string> paths;  // local files
    std::string imageMimeType;       // a picture dropped as data, not as a file
    std::vector<std::uint8_t> imageBytes;
    std::optional<std::int64_t> folderId;
};

// The formats taken from the desktop: the picture types, then "text/uri-list".
std::vector<std::string> listFileDropFormats();
// The local paths of a "text/uri-list" text; other schemes are left out.
std::vector<std::string> localPathsOfUriList(const std::string& uriList);

std::vector<Gtk::TargetEntry> listFileDropTargets();
// The files of a drop in one of those formats; none for anything else (a note drag).
std::optional<ListFileDrop> listFileDropOf(const Gtk::SelectionData& data);

}  // namespace kestrova::home
