/*
 * Turns a flat list of media entries into sections for the file browser, and derives the short
 * texts, icon names and column count that its tiles and header show. Grouping works on pointers:
 * each entry is assigned to a group through its trimmed folder name, the groups are sorted inside
 * and then among themselves, and the result carries the caller's pointers, not copies. The
 * overload taking values wraps its elements in pointers and runs the same path. The label
 * functions keep no state and depend on their arguments alone.
 */
#include "features/settings_screen/files/logic/river_file_sections.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>

#include "core/text/case.h"
#include "core/text/whitespace.h"
#include "features/settings_screen/files/services/media_browser_search.h"

namespace kestrova::settings_files {

std::vector<RiverFileSection> buildRiverFileSections(
    const std::vector<const notes::MediaBrowserAssetEntry*>& entries) {
    // Each entry's sort key once: the page regroups on every keystroke, and keys made inside
    // the comparison cost two titles per comparison.
    struct Keyed {
        const notes::MediaBrowserAssetEntry* entry;
        std::int64_t updated;
        std::string title;
    };
    // Here `name` is shown as stored after trimming, while `folded` is its lower-case form, made
    // once per group so that the section sort ignores case.
    struct Grouping {
        std::string name;
        std::string folded;
        bool inbox = false;
        std::vector<Keyed> entries;
    };
    std::vector<Grouping> groups;
    std::map<std::string, std::size_t> index;
    // Most entries share their folder with many others: its stored name is trimmed and looked
    // up once (the entries outlive this, so their names can be the keys).
    std::unordered_map<std::string_view, std::size_t> byRiverName;
    // Returns a position in `groups`, creating the group on first sight. Entries without a river
    // skip the cache and go through `index`, since they have no stored name to serve as a key.
    const auto groupOf = [&](const notes::MediaBrowserAssetEntry& entry) {
        if (entry.river) {
            if (const auto known = byRiverName.find(entry.river->name);
                known != byRiverName.end()) {
                return known->second;
            }
        }
        std::string key = mediaEntryRiverName(entry);
        // `groups.size()` is read before the push below, so it is the position the new group will
        // take. Two stored names that differ in outer white space, such as "Trips" and " Trips ",
        // trim to one key and share a group.
        auto [it, added] = index.emplace(key, groups.size());
        if (added) {
            groups.push_back({key, text::toLower(key), false, {}});
        }
        if (entry.river) {
            byRiverName.emplace(entry.river->name, it->second);
        }
        return it->second;
    };
    for (const notes::MediaBrowserAssetEntry* entry : entries) {
        // The reference holds for this iteration alone: the next call to `groupOf` may grow
        // `groups` and move its elements.
        auto& group = groups[groupOf(*entry)];
        group.inbox = !entry->river.has_value();  // the last entry decides
        group.entries.push_back(
            {entry, entry->asset.updatedAt.epochMicros, text::toLower(mediaEntryTitle(*entry))});
    }
    for (auto& group : groups) {
        // Newest first, then by lower-case title. Entries equal in both keep their input order
        // because the sort is stable.
        std::stable_sort(group.entries.begin(), group.entries.end(),
                         [](const Keyed& a, const Keyed& b) {
                             if (a.updated != b.updated) {
                                 return a.updated > b.updated;
                             }
                             return a.title < b.title;
                         });
    }
    std::stable_sort(groups.begin(), groups.end(), [](const Grouping& a, const Grouping& b) {
        if (a.inbox != b.inbox) {
            return a.inbox;
        }
        return a.folded < b.folded;
    });
    std::vector<RiverFileSection> sections;
    sections.reserve(groups.size());
    for (auto& group : groups) {
        // The name is moved out, so `groups` must not be read for names after this loop.
        RiverFileSection section{std::move(group.name), group.inbox, {}};
        section.entries.reserve(group.entries.size());
        for (const Keyed& k : group.entries) {
            section.entries.push_back(k.entry);
        }
        sections.push_back(std::move(section));
    }
    return sections;
}

std::vector<RiverFileSection> buildRiverFileSections(
    const std::vector<notes::MediaBrowserAssetEntry>& entries) {
    // The pointers refer to the caller's elements, not to this local vector, so they stay good
    // after it is gone.
    std::vector<const notes::MediaBrowserAssetEntry*> refs;
    refs.reserve(entries.size());
    for (const auto& entry : entries) {
        refs.push_back(&entry);
    }
    return buildRiverFileSections(refs);
}

std::string fileCountLabel(std::size_t files) {
    return files == 1 ? "1 file" : std::to_string(files) + " files";
}

// With 3 files in 2 sections this gives "3 files in 2 rivers"; with zero or one section it is just
// "3 files".
std::string fileCountSummary(std::size_t files, std::size_t sections) {
    std::string out = fileCountLabel(files);
    if (sections > 1) {
        out += " in " + std::to_string(sections) + " rivers";
    }
    return out;
}

// A non-blank note title wins; otherwise the media type names the tile, and any type besides audio
// and file reads as an image.
std::string mediaEntrySubtitle(const notes::MediaBrowserAssetEntry& entry) {
    if (const auto note = mediaEntryNoteTitle(entry)) {
        return *note;
    }
    const std::string& type = entry.asset.mediaType;
    return type == "audio" ? "Voice note" : type == "file" ? "File" : "Image";
}

std::string genericPreviewLabel(const notes::MediaBrowserAssetEntry& entry) {
    const std::string& type = entry.asset.mediaType;
    if (type == "audio") {
        return "Audio";
    }
    if (type != "file") {
        return "Image";
    }
    const std::string extension =
        entry.asset.fileExtension ? std::string(text::trim(*entry.asset.fileExtension)) : "";
    // A stored extension of " pdf " is shown as "PDF"; a missing or blank one falls back to
    // "File".
    return extension.empty() ? "File" : text::toUpper(extension);
}

std::string genericPreviewIcon(const notes::MediaBrowserAssetEntry& entry) {
    const std::string& type = entry.asset.mediaType;
    if (type == "audio") {
        return "audio-input-microphone-symbolic";
    }
    if (type != "file") {
        return "image-x-generic-symbolic";
    }
    const std::string e = text::toLower(entry.asset.fileExtension.value_or(""));
    if (e == "pdf") {
        return "x-office-document-symbolic";
    }
    if (e == "doc" || e == "docx" || e == "txt" || e == "md") {
        return "text-x-generic-symbolic";
    }
    if (e == "csv" || e == "xls" || e == "xlsx") {
        return "x-office-spreadsheet-symbolic";
    }
    if (e == "zip") {
        return "package-x-generic-symbolic";
    }
    return "x-office-document-symbolic";
}

int fileBrowserColumns(int width) {
    // Widths are tested from the widest down, so the first match decides: 800 fails 1200 and 960,
    // passes 760 and gives 4.
    return width >= 1200 ? 6 : width >= 960 ? 5 : width >= 760 ? 4 : width >= 560 ? 3 : 2;
}

}  // namespace kestrova::settings_files
