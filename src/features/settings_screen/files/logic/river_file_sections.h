// The file browser's grouping and tile texts: sections per folder (Inbox first, then by name),
// entries newest first, the summary line, the tile's subtitle, preview label and icon, and the
// grid's column count for a width.
#pragma once

#include <string>
#include <vector>

#include "notes/repositories/media_assets_repository.h"

namespace kestrova::settings_files {

struct RiverFileSection {
    std::string name;
    bool inbox = false;
    // Views into the entries the sections were built from, which must outlive them: the page
    // regroups on every keystroke, and copying thousands of entries with their notes was most
    // of that.
    std::vector<const notes::MediaBrowserAssetEntry*> entries;
};

std::vector<RiverFileSection> buildRiverFileSections(
    const std::vector<notes::MediaBrowserAssetEntry>& entries);
// The same over a search's results.
std::vector<RiverFileSection> buildRiverFileSections(
    const std::vector<const notes::MediaBrowserAssetEntry*>& entries);
std::string fileCountSummary(std::size_t files, std::size_t sections);
std::string fileCountLabel(std::size_t files);

std::string mediaEntrySubtitle(const notes::MediaBrowserAssetEntry& entry);
std::string genericPreviewLabel(const notes::MediaBrowserAssetEntry& entry);
// An icon-theme name.
std::string genericPreviewIcon(const notes::MediaBrowserAssetEntry& entry);

// 6 from 1200 px, 5 from 960, 4 from 760, 3 from 560, else 2.
int fileBrowserColumns(int width);

}  // namespace kestrova::settings_files
