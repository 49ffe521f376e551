#include "features/settings_screen/files/services/media_browser_search.h"

#include <algorithm>

#include "core/text/case.h"
#include "core/text/search_text.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/ai/retrieval/services/search_scoring.h"

namespace kestrova::settings_files {
namespace {

std::string trimmed(const std::optional<std::string>& value) {
    return value ? std::string(text::trim(*value)) : std::string();
}

bool contains(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

bool isArchived(const MediaBrowserAssetEntry& e) {
    return e.thought && e.thought->archived;
}

}  // namespace

std::string mediaEntryTitle(const MediaBrowserAssetEntry& entry) {
    const std::string name = trimmed(entry.asset.displayName);
    if (!name.empty()) {
        return name;
    }
    const std::string type = text::toLower(text::trim(entry.asset.mediaType));
    std::string title = type == "audio" ? "Voice note" : type == "file" ? "File" : "Image";
    const std::string extension = text::toLower(trimmed(entry.asset.fileExtension));
    if (!extension.empty()) {
        title += "." + extension;
    }
    return title;
}

std::optional<std::string> mediaEntryNoteTitle(const MediaBrowserAssetEntry& entry) {
    if (!entry.thought) {
        return std::nullopt;
    }
    std::string title = trimmed(entry.thought->title);
    return title.empty() ? std::nullopt : std::optional(title);
}

std::string mediaEntryRiverName(const MediaBrowserAssetEntry& entry) {
    if (!entry.river) {
        return "Inbox";
    }
    std::string name(text::trim(entry.river->name));
    return name.empty() ? "Inbox" : name;
}

std::string mediaEntrySearchText(const MediaBrowserAssetEntry& entry) {
    std::string out = entry.asset.mediaType;
    const auto append = [&out](const std::string& part) {
        out += " ";
        out += part;
    };
    if (entry.asset.mimeType && !text::trim(*entry.asset.mimeType).empty()) {
        append(*entry.asset.mimeType);
    }
    if (entry.asset.fileExtension && !text::trim(*entry.asset.fileExtension).empty()) {
        append(*entry.asset.fileExtension);
    }
    if (const auto note = mediaEntryNoteTitle(entry)) {
        append(*note);
    }
    append(mediaEntryRiverName(entry));
    return out;
}

int MediaBrowserSearchHit::tier() const {
    const bool archived = isArchived(*entry);
    if (!fuzzyOnly && titleMatch && !archived)
        return 1;
    if (!fuzzyOnly && textMatch && !archived)
        return 2;
    if (fuzzyOnly && titleMatch && !archived)
        return 3;
    if (!fuzzyOnly && titleMatch && archived)
        return 4;
    if (!fuzzyOnly && textMatch && archived)
        return 5;
    if (fuzzyOnly && textMatch && !archived)
        return 6;
    if (fuzzyOnly && titleMatch && archived)
        return 7;
    if (fuzzyOnly && textMatch && archived)
        return 8;
    return archived ? 10 : 9;
}

bool compareMediaBrowserHits(const MediaBrowserSearchHit& a, const MediaBrowserSearchHit& b) {
    if (a.tier() != b.tier()) {
        return a.tier() < b.tier();
    }
    if (a.score != b.score) {
        return a.score > b.score;
    }
    if (a.fuzzy != b.fuzzy) {
        return a.fuzzy > b.fuzzy;
    }
    return a.entry->asset.updatedAt.epochMicros > b.entry->asset.updatedAt.epochMicros;
}

std::vector<MediaBrowserSearchHit> rankMediaBrowserEntries(
    const std::vector<MediaBrowserAssetEntry>& entries, std::string_view query) {
    const std::string trimmedQuery(text::trim(query));
    const std::string q = text::toLower(trimmedQuery);
    const std::vector<std::string> keywords = search::searchKeywords(trimmedQuery);
    std::vector<MediaBrowserSearchHit> hits;
    for (const auto& entry : entries) {
        const std::string t = text::toLower(mediaEntryTitle(entry));
        const std::string s = text::toLower(mediaEntrySearchText(entry));
        const std::string both = t + "\n" + s;
        const double a = retrieval::queryTokenCoverage(q, t);
        const double b = retrieval::queryTokenCoverage(q, s);
        const bool allInTitle = std::all_of(keywords.begin(), keywords.end(),
                                            [&](const std::string& k) { return contains(t, k); });
        const bool allInBoth = std::all_of(keywords.begin(), keywords.end(),
                                           [&](const std::string& k) { return contains(both, k); });
        double score;
        if (contains(t, q)) {
            score = 1;
        } else if (allInTitle && a > 0) {
            score = 0.84 + 0.16 * a;
        } else if (contains(s, q)) {
            score = 0.72;
        } else if (allInBoth && b > 0) {
            score = 0.52 + 0.2 * b;
        } else {
            score = std::max(0.74 * a, 0.48 * b);
        }
        const double fuzzyTitle = retrieval::fuzzyTitleSimilarity(q, t);
        const double fuzzyBoth = retrieval::fuzzyTitleSimilarity(q, both);
        const double fuzzy = std::max(fuzzyTitle, fuzzyBoth);
        const bool fuzzyOnly = score < 0.35 && fuzzy >= 0.4;
        if (!(score > 0 || fuzzyOnly)) {
            continue;
        }
        MediaBrowserSearchHit hit;
        hit.entry = &entry;
        hit.score = std::clamp(score, 0.0, 1.0);
        hit.fuzzy = std::clamp(fuzzy, 0.0, 1.0);
        hit.fuzzyOnly = fuzzyOnly;
        hit.titleMatch = contains(t, q) || a > 0.5 || fuzzyTitle >= 0.72;
        hit.textMatch = contains(s, q) || b > 0.5 || fuzzyBoth >= 0.72;
        hits.push_back(hit);
    }
    std::stable_sort(hits.begin(), hits.end(), compareMediaBrowserHits);
    return hits;
}

std::vector<MediaBrowserAssetEntry> searchMediaBrowserEntries(
    const std::vector<MediaBrowserAssetEntry>& entries, std::string_view query) {
    const std::string trimmedQuery(text::trim(query));
    if (trimmedQuery.empty()) {
        return entries;
    }
    if (text::utf16Length(trimmedQuery) == 1) {
        const std::string q = text::toLower(trimmedQuery);
        std::vector<MediaBrowserAssetEntry> out;
        for (const auto& entry : entries) {
            if (contains(text::toLower(mediaEntryTitle(entry)), q) ||
                contains(text::toLower(mediaEntrySearchText(entry)), q)) {
                out.push_back(entry);
            }
        }
        return out;
    }
    std::vector<MediaBrowserAssetEntry> out;
    for (const auto& hit : rankMediaBrowserEntries(entries, trimmedQuery)) {
        out.push_back(*hit.entry);
    }
    return out;
}

}  // namespace kestrova::settings_files
