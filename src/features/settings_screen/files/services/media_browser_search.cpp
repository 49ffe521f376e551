#include "features/settings_screen/files/services/media_browser_search.h"

#include <malloc.h>

#include <algorithm>

#include "core/text/case.h"
#include "core/text/search_text.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/settings_screen/files/services/prepared_fuzzy.h"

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

namespace {

int tierOf(bool fuzzyOnly, bool titleMatch, bool textMatch, bool archived) {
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

}  // namespace

int MediaBrowserSearchHit::tier() const {
    return tierOf(fuzzyOnly, titleMatch, textMatch, isArchived(*entry));
}

bool compareMediaBrowserHits(const MediaBrowserSearchHit& a, const MediaBrowserSearchHit& b) {
    const int ta = a.rankTier != 0 ? a.rankTier : a.tier();
    const int tb = b.rankTier != 0 ? b.rankTier : b.tier();
    if (ta != tb) {
        return ta < tb;
    }
    if (a.score != b.score) {
        return a.score > b.score;
    }
    if (a.fuzzy != b.fuzzy) {
        return a.fuzzy > b.fuzzy;
    }
    return a.entry->asset.updatedAt.epochMicros > b.entry->asset.updatedAt.epochMicros;
}

struct MediaBrowserSearchIndex::Item {
    std::string title;  // lower case
    std::string text;   // lower case
    PreparedText preparedTitle;
    PreparedText preparedText;
    PreparedText preparedBoth;  // title, a line break, search text
    bool archived = false;
    std::int64_t updatedMicros = 0;
};

struct MediaBrowserSearchIndex::Ids {
    GraphemeIds ids;
};

MediaBrowserSearchIndex::MediaBrowserSearchIndex(const std::vector<MediaBrowserAssetEntry>& entries)
    : entries_(entries), ids_(std::make_unique<Ids>()) {
    std::vector<Item> prepared;
    prepared.reserve(entries.size());
    for (const auto& entry : entries) {
        Item item;
        item.title = text::toLower(mediaEntryTitle(entry));
        item.text = text::toLower(mediaEntrySearchText(entry));
        item.preparedTitle = prepareText(item.title, ids_->ids);
        item.preparedText = prepareText(item.text, ids_->ids);
        item.preparedBoth = prepareText(item.title + "\n" + item.text, ids_->ids);
        item.archived = isArchived(entry);
        item.updatedMicros = entry.asset.updatedAt.epochMicros;
        prepared.push_back(std::move(item));
    }
    // Copied again once all are prepared, so that each entry's pieces lie together and in entry
    // order, clear of the temporaries of preparing (see searchCopy).
    items_.reserve(prepared.size());
    for (const Item& item : prepared) {
        Item copy;
        copy.title = item.title;
        copy.text = item.text;
        copy.preparedTitle = searchCopy(item.preparedTitle);
        copy.preparedText = searchCopy(item.preparedText);
        copy.preparedBoth = searchCopy(item.preparedBoth);
        copy.archived = item.archived;
        copy.updatedMicros = item.updatedMicros;
        items_.push_back(std::move(copy));
    }
    prepared = {};
    // The allocator folds the many freed pieces together on its next large request; here, off
    // the main loop, rather than on the first keystroke (a quarter of a second at 50,000).
    malloc_trim(0);
}

MediaBrowserSearchIndex::~MediaBrowserSearchIndex() = default;

namespace {

// How many entries ahead a keystroke asks for the pieces it will read: each entry's pieces are
// separate allocations, so without a hint every first read of one waits on memory.
constexpr std::size_t kPrefetchAhead = 8;

void prefetchText(const PreparedText& p) {
    __builtin_prefetch(p.text.data());
    __builtin_prefetch(p.compact.data());
    __builtin_prefetch(p.compactIds.data());
    __builtin_prefetch(p.tokenKeys.data());
    __builtin_prefetch(p.tokenSetKeys.data());
    __builtin_prefetch(p.pairKeys.data());
    __builtin_prefetch(p.compactPairKeys.data());
}

}  // namespace

void MediaBrowserSearchIndex::prefetchItem(const Item& item) {
    __builtin_prefetch(item.title.data());
    __builtin_prefetch(item.text.data());
    prefetchText(item.preparedTitle);
    prefetchText(item.preparedText);
    prefetchText(item.preparedBoth);
}

std::vector<MediaBrowserSearchHit> MediaBrowserSearchIndex::rank(std::string_view query) const {
    const std::string trimmedQuery(text::trim(query));
    const std::string q = text::toLower(trimmedQuery);
    const std::vector<std::string> keywords = search::searchKeywords(trimmedQuery);
    const PreparedText preparedQuery = prepareText(q, ids_->ids, false);
    QueryScratch scratch(preparedQuery, ids_->ids);
    // The hit with what its ordering reads, so sorting never goes back to the entries.
    struct Ranked {
        MediaBrowserSearchHit hit;
        std::int64_t updatedMicros;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i + kPrefetchAhead < items_.size()) {
            prefetchItem(items_[i + kPrefetchAhead]);
        }
        const Item& item = items_[i];
        const std::string& t = item.title;
        const std::string& s = item.text;
        const bool inTitle = contains(t, q);
        if (inTitle) {
            // The query is in the title, and so in the title with the text: every figure is at
            // its top and none of the prepared texts needs reading.
            MediaBrowserSearchHit hit;
            hit.entry = &entries_[i];
            hit.score = 1;
            hit.fuzzy = 1;
            hit.titleMatch = true;
            hit.textMatch = true;
            hit.rankTier = tierOf(false, true, true, item.archived);
            ranked.push_back({hit, item.updatedMicros});
            continue;
        }
        const double a = preparedTokenCoverage(preparedQuery, item.preparedTitle, &scratch);
        const double b = preparedTokenCoverage(preparedQuery, item.preparedText, &scratch);
        const bool inText = contains(s, q);
        // Each test only when the ones before it failed, as the tiers of the score read.
        const auto allInTitle = [&] {
            return std::all_of(keywords.begin(), keywords.end(),
                               [&](const std::string& k) { return contains(t, k); });
        };
        const auto allInBoth = [&] {
            return std::all_of(keywords.begin(), keywords.end(), [&](const std::string& k) {
                return contains(t, k) || contains(s, k);  // a word never spans the line break
            });
        };
        double score;
        if (a > 0 && allInTitle()) {
            score = 0.84 + 0.16 * a;
        } else if (inText) {
            score = 0.72;
        } else if (b > 0 && allInBoth()) {
            score = 0.52 + 0.2 * b;
        } else {
            score = std::max(0.74 * a, 0.48 * b);
        }
        // The title's prepared text is the title itself, so its coverage is `a`; a query in
        // the text is also in the title with the text.
        const double fuzzyTitle =
            preparedFuzzySimilarity(preparedQuery, item.preparedTitle, &scratch, a);
        const double fuzzyBoth =
            inText ? 1.0 : preparedFuzzySimilarity(preparedQuery, item.preparedBoth, &scratch);
        const double fuzzy = std::max(fuzzyTitle, fuzzyBoth);
        const bool fuzzyOnly = score < 0.35 && fuzzy >= 0.4;
        if (!(score > 0 || fuzzyOnly)) {
            continue;
        }
        MediaBrowserSearchHit hit;
        hit.entry = &entries_[i];
        hit.score = std::clamp(score, 0.0, 1.0);
        hit.fuzzy = std::clamp(fuzzy, 0.0, 1.0);
        hit.fuzzyOnly = fuzzyOnly;
        hit.titleMatch = a > 0.5 || fuzzyTitle >= 0.72;
        hit.textMatch = inText || b > 0.5 || fuzzyBoth >= 0.72;
        hit.rankTier = tierOf(hit.fuzzyOnly, hit.titleMatch, hit.textMatch, item.archived);
        ranked.push_back({hit, item.updatedMicros});
    }
    // compareMediaBrowserHits, with the entry's time taken from the hit's side.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& x, const Ranked& y) {
        const MediaBrowserSearchHit& a = x.hit;
        const MediaBrowserSearchHit& b = y.hit;
        if (a.rankTier != b.rankTier) {
            return a.rankTier < b.rankTier;
        }
        if (a.score != b.score) {
            return a.score > b.score;
        }
        if (a.fuzzy != b.fuzzy) {
            return a.fuzzy > b.fuzzy;
        }
        return x.updatedMicros > y.updatedMicros;
    });
    std::vector<MediaBrowserSearchHit> hits;
    hits.reserve(ranked.size());
    for (const Ranked& r : ranked) {
        hits.push_back(r.hit);
    }
    return hits;
}

std::vector<const MediaBrowserAssetEntry*> MediaBrowserSearchIndex::searchRefs(
    std::string_view query) const {
    const std::string trimmedQuery(text::trim(query));
    std::vector<const MediaBrowserAssetEntry*> out;
    if (trimmedQuery.empty()) {
        for (const auto& entry : entries_) {
            out.push_back(&entry);
        }
        return out;
    }
    if (text::utf16Length(trimmedQuery) == 1) {
        const std::string q = text::toLower(trimmedQuery);
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (contains(items_[i].title, q) || contains(items_[i].text, q)) {
                out.push_back(&entries_[i]);
            }
        }
        return out;
    }
    for (const auto& hit : rank(trimmedQuery)) {
        out.push_back(hit.entry);
    }
    return out;
}

std::vector<MediaBrowserAssetEntry> MediaBrowserSearchIndex::search(std::string_view query) const {
    std::vector<MediaBrowserAssetEntry> out;
    for (const MediaBrowserAssetEntry* entry : searchRefs(query)) {
        out.push_back(*entry);
    }
    return out;
}

std::vector<MediaBrowserSearchHit> rankMediaBrowserEntries(
    const std::vector<MediaBrowserAssetEntry>& entries, std::string_view query) {
    return MediaBrowserSearchIndex(entries).rank(query);
}

std::vector<MediaBrowserAssetEntry> searchMediaBrowserEntries(
    const std::vector<MediaBrowserAssetEntry>& entries, std::string_view query) {
    return MediaBrowserSearchIndex(entries).search(query);
}

}  // namespace kestrova::settings_files
