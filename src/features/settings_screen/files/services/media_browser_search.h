// The file browser's search: each media entry is matched by its title and by a search text of
// its type, MIME type, extension, note title and folder name, with substring tests, token
// coverage and fuzzy similarity, then ranked in ten tiers (title before text, exact before
// fuzzy, live notes before archived ones). Pure; runs on every keystroke.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "notes/repositories/media_assets_repository.h"

namespace kestrova::settings_files {

using notes::MediaBrowserAssetEntry;

std::string mediaEntryTitle(const MediaBrowserAssetEntry& entry);
std::optional<std::string> mediaEntryNoteTitle(const MediaBrowserAssetEntry& entry);
std::string mediaEntryRiverName(const MediaBrowserAssetEntry& entry);
std::string mediaEntrySearchText(const MediaBrowserAssetEntry& entry);

struct MediaBrowserSearchHit {
    const MediaBrowserAssetEntry* entry = nullptr;
    double score = 0;
    double fuzzy = 0;
    bool fuzzyOnly = false;
    bool titleMatch = false;
    bool textMatch = false;
    int rankTier = 0;  // tier(), kept once the hit is complete

    int tier() const;
};

// The entries' texts prepared once (lower case, words, characters, pairs), so a keystroke only
// scores. Holds a view of `entries`, which must outlive it and stay unchanged.
class MediaBrowserSearchIndex {
  public:
    explicit MediaBrowserSearchIndex(const std::vector<MediaBrowserAssetEntry>& entries);
    ~MediaBrowserSearchIndex();
    std::vector<MediaBrowserSearchHit> rank(std::string_view query) const;
    std::vector<MediaBrowserAssetEntry> search(std::string_view query) const;
    // The same without copying the entries.
    std::vector<const MediaBrowserAssetEntry*> searchRefs(std::string_view query) const;

  private:
    struct Item;
    struct Ids;
    const std::vector<MediaBrowserAssetEntry>& entries_;
    std::vector<Item> items_;
    std::unique_ptr<Ids> ids_;
};

}  // namespace kestrova::settings_files
