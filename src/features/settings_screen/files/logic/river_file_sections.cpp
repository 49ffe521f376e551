#include "features/settings_screen/files/logic/river_file_sections.h"

#include <algorithm>
#include <map>

#include "core/text/case.h"
#include "core/text/whitespace.h"
#include "features/settings_screen/files/services/media_browser_search.h"

namespace kestrova::settings_files {

std::vector<RiverFileSection> buildRiverFileSections(
    const std::vector<notes::MediaBrowserAssetEntry>& entries) {
    std::vector<RiverFileSection> sections;
    std::map<std::string, std::size_t> index;
    for (const auto& entry : entries) {
        const std::string key = mediaEntryRiverName(entry);
        auto [it, added] = index.emplace(key, sections.size());
        if (added) {
            sections.push_back({key, false, {}});
        }
        auto& section = sections[it->second];
        section.inbox = !entry.river.has_value();  // the last entry decides
        section.entries.push_back(entry);
    }
    for (auto& section : sections) {
        std::stable_sort(
            section.entries.begin(), section.entries.end(), [](const auto& a, const auto& b) {
                if (a.asset.updatedAt.epochMicros != b.asset.updatedAt.epochMicros) {
                    return a.asset.updatedAt.epochMicros > b.asset.updatedAt.epochMicros;
                }
                return text::toLower(mediaEntryTitle(a)) < text::toLower(mediaEntryTitle(b));
            });
    }
    std::stable_sort(sections.begin(), sections.end(), [](const auto& a, const auto& b) {
        if (a.inbox != b.inbox) {
            return a.inbox;
        }
        return text::toLower(a.name) < text::toLower(b.name);
    });
    return sections;
}

std::string fileCountLabel(std::size_t files) {
    return files == 1 ? "1 file" : std::to_string(files) + " files";
}

std::string fileCountSummary(std::size_t files, std::size_t sections) {
    std::string out = fileCountLabel(files);
    if (sections > 1) {
        out += " in " + std::to_string(sections) + " rivers";
    }
    return out;
}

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
    return width >= 1200 ? 6 : width >= 960 ? 5 : width >= 760 ? 4 : width >= 560 ? 3 : 2;
}

}  // namespace kestrova::settings_files
