/*
 * Builds the titles and search texts of media entries and ranks the entries against a typed query.
 * The index constructor does the costly work once: it lower-cases and prepares each entry's texts,
 * then packs them into one pool, with `items_[i]` describing `entries_[i]`. A search picks one of
 * three paths by the query's length: all entries, a plain substring scan, or `rank`, which scores,
 * assigns a tier and sorts. Hits and references point into the caller's entries, so these must
 * outlive the results as well as the index.
 */
#include "features/settings_screen/files/services/media_browser_search.h"

#include <algorithm>

#include "core/platform/memory_release.h"
#include "core/text/case.h"
#include "core/text/search_text.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/settings_screen/files/services/prepared_fuzzy.h"

namespace kestrova::settings_files {
namespace {

// An absent value and a blank one both come back as an empty string, so callers need a single
// test.
std::string trimmed(const std::optional<std::string>& value) {
    return value ? std::string(text::trim(*value)) : std::string();
}

// Case matters here, so both sides must already be lower case. An empty needle is found in any
// text.
bool contains(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

// An entry without a note counts as live.
bool isArchived(const MediaBrowserAssetEntry& e) {
    return e.thought && e.thought->archived;
}

}  // namespace

// A non-blank display name wins. Otherwise the title is built from the type and extension: type
// "audio" with extension "M4A" gives "Voice note.m4a".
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

// An entry with no river and one whose river name is blank both read "Inbox", so this never
// returns an empty name.
std::string mediaEntryRiverName(const MediaBrowserAssetEntry& entry) {
    if (!entry.river) {
        return "Inbox";
    }
    std::string name(text::trim(entry.river->name));
    return name.empty() ? "Inbox" : name;
}

// Joins the parts with single spaces so that words of neighbouring parts do not run together. A
// PNG with the note title "Trip" and no river gives "image image/png png Trip Inbox", which is why
// typing "inbox" finds files without a folder.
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

// The first matching line decides, so a hit in both title and text takes the title's tier. A fuzzy
// match in the title of a live note (3) comes before an exact one in an archived note (4). Hits
// kept with neither match flag land in 9, or 10 when archived.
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

// Needs a non-null `entry`, as the archived state is read from it. `rank` calls `tierOf` directly
// with the flag cached in the item and stores the outcome in `rankTier`.
int MediaBrowserSearchHit::tier() const {
    return tierOf(fuzzyOnly, titleMatch, textMatch, isArchived(*entry));
}

// What a search needs of one entry, held as offsets into the shared pool plus two cached values,
// so scoring does not touch the entry itself.
struct MediaBrowserSearchIndex::Item {
    PackedTextPool::TextRef title;  // lower case
    PackedTextPool::TextRef text;   // lower case
    PackedTextPool::Ref preparedTitle;
    PackedTextPool::Ref preparedText;
    PackedTextPool::Ref preparedBoth;  // title, a line break, search text
    bool archived = false;
    std::int64_t updatedMicros = 0;
};

// The pool's word and pair keys have meaning only with this `ids` table, so the two live together.
// Although `rank` is const, it adds a query's new characters to `ids`; calls on one index must
// therefore not overlap.
struct MediaBrowserSearchIndex::Ids {
    GraphemeIds ids;
    PackedTextPool pool;
};

MediaBrowserSearchIndex::MediaBrowserSearchIndex(const std::vector<MediaBrowserAssetEntry>& entries)
    : entries_(entries), ids_(std::make_unique<Ids>()) {
    // A first pass prepares the entries in temporary strings and vectors and adds up their sizes;
    // a second packs them, so the pool can be reserved at full size beforehand.
    struct Prepared {
        std::string title;
        std::string text;
        PreparedText preparedTitle;
        PreparedText preparedText;
        PreparedText preparedBoth;
    };
    std::vector<Prepared> prepared;
    prepared.reserve(entries.size());
    std::size_t chars = 0;
    std::size_t ints = 0;
    std::size_t pairs = 0;
    for (const auto& entry : entries) {
        Prepared p;
        p.title = text::toLower(mediaEntryTitle(entry));
        p.text = text::toLower(mediaEntrySearchText(entry));
        p.preparedTitle = prepareText(p.title, ids_->ids);
        p.preparedText = prepareText(p.text, ids_->ids);
        // The line break keeps the title's last word and the text's first from merging into one.
        p.preparedBoth = prepareText(p.title + "\n" + p.text, ids_->ids);
        chars += p.title.size() + p.text.size();
        // The sums mirror what `addText` and `add` append for an entry; a field packed there must
        // be counted here, or the pool has to grow while it is filled.
        for (const PreparedText* t : {&p.preparedTitle, &p.preparedText, &p.preparedBoth}) {
            chars += t->text.size() + t->compact.size();
            ints += t->compactIds.size() + t->tokenKeys.size() + t->tokenSetKeys.size();
            pairs += t->pairKeys.size() + t->compactPairKeys.size();
        }
        prepared.push_back(std::move(p));
    }
    // Packed in entry order, each entry's pieces together (see PackedTextPool).
    PackedTextPool& pool = ids_->pool;
    pool.reserve(chars, ints, pairs);
    items_.reserve(prepared.size());
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        const Prepared& p = prepared[i];
        Item item;
        item.title = pool.addText(p.title);
        item.text = pool.addText(p.text);
        item.preparedTitle = pool.add(p.preparedTitle);
        item.preparedText = pool.add(p.preparedText);
        item.preparedBoth = pool.add(p.preparedBoth);
        item.archived = isArchived(entries[i]);
        item.updatedMicros = entries[i].asset.updatedAt.epochMicros;
        items_.push_back(item);
    }
    // Drops the temporaries now, so that the call below has their memory to give back.
    prepared = {};
    // The allocator folds the many freed pieces together on its next large request; here, off
    // the main loop, rather than on the first keystroke (a quarter of a second at 50,000).
    trimHeap();
}

// Defined here because destroying `Ids` and `Item` needs their full definitions, which the header
// does not have.
MediaBrowserSearchIndex::~MediaBrowserSearchIndex() = default;

// Scores each entry, drops those without any match and sorts the rest. An empty query is a
// substring of each title, so it would return all entries with a full score; `searchRefs` handles
// that case before calling.
std::vector<MediaBrowserSearchHit> MediaBrowserSearchIndex::rank(std::string_view query) const {
    const std::string trimmedQuery(text::trim(query));
    const std::string q = text::toLower(trimmedQuery);
    const std::vector<std::string> keywords = search::searchKeywords(trimmedQuery);
    // With `false` the query's words and pairs get no keys, so the scratch tables are sized by the
    // entries' vocabulary alone. The query must be prepared before the scratch, which builds its
    // bit masks from it.
    const PreparedText preparedQuery = prepareText(q, ids_->ids, false);
    QueryScratch scratch(preparedQuery, ids_->ids);
    // The hit with what its ordering reads, so sorting never goes back to the entries.
    struct Ranked {
        MediaBrowserSearchHit hit;
        std::int64_t updatedMicros;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(items_.size());
    const PackedTextPool& pool = ids_->pool;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        const std::string_view t = pool.text(item.title);
        const std::string_view s = pool.text(item.text);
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
        const PackedText title = pool.view(item.preparedTitle);
        // `a` and `b` are the shares of the query's tokens found inside words of the title and of
        // the search text, each from 0 to 1.
        const double a = packedTokenCoverage(preparedQuery, title, scratch);
        const double b = packedTokenCoverage(preparedQuery, pool.view(item.preparedText), scratch);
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
        // The test on `a` also guards an empty keyword list, for which `all_of` is true. With all
        // keywords in the title and `a` = 0.5 the score is 0.84 + 0.08 = 0.92; if neither keyword
        // test nor the substring holds and `b` is also 0.5, it is max(0.37, 0.24) = 0.37.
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
        const double fuzzyTitle = packedFuzzySimilarity(preparedQuery, title, scratch, a);
        const double fuzzyBoth =
            inText ? 1.0
                   : packedFuzzySimilarity(preparedQuery, pool.view(item.preparedBoth), scratch);
        const double fuzzy = std::max(fuzzyTitle, fuzzyBoth);
        // A weak score is rescued by similarity: score 0 with fuzzy 0.5 is kept as fuzzy only,
        // while score 0 with fuzzy 0.39 is dropped. Score 0.2 with fuzzy 0.3 stays as an ordinary
        // hit.
        const bool fuzzyOnly = score < 0.35 && fuzzy >= 0.4;
        if (!(score > 0 || fuzzyOnly)) {
            continue;
        }
        MediaBrowserSearchHit hit;
        hit.entry = &entries_[i];
        hit.score = std::clamp(score, 0.0, 1.0);
        hit.fuzzy = std::clamp(fuzzy, 0.0, 1.0);
        hit.fuzzyOnly = fuzzyOnly;
        // Exactly half the tokens is not enough for a match flag; more than half, or a similarity
        // of at least 0.72, is.
        hit.titleMatch = a > 0.5 || fuzzyTitle >= 0.72;
        hit.textMatch = inText || b > 0.5 || fuzzyBoth >= 0.72;
        hit.rankTier = tierOf(hit.fuzzyOnly, hit.titleMatch, hit.textMatch, item.archived);
        ranked.push_back({hit, item.updatedMicros});
    }
    // Lower tier, higher score, higher fuzzy, later file; the time is cached beside the hit.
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
        // Hits equal in all four figures keep the order of the entries, as the sort is stable.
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
    // A blank query lists all entries in their given order, unranked.
    if (trimmedQuery.empty()) {
        for (const auto& entry : entries_) {
            out.push_back(&entry);
        }
        return out;
    }
    // A single UTF-16 unit is matched by substring alone and keeps entry order, with no fuzzy
    // figures. A character outside the basic plane, such as most emoji, has length 2 and goes to
    // `rank`.
    if (text::utf16Length(trimmedQuery) == 1) {
        const std::string q = text::toLower(trimmedQuery);
        const PackedTextPool& pool = ids_->pool;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (contains(pool.text(items_[i].title), q) || contains(pool.text(items_[i].text), q)) {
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

// Copies the entries, so the returned list does not depend on the index or its source, unlike
// `searchRefs`.
std::vector<MediaBrowserAssetEntry> MediaBrowserSearchIndex::search(std::string_view query) const {
    std::vector<MediaBrowserAssetEntry> out;
    for (const MediaBrowserAssetEntry* entry : searchRefs(query)) {
        out.push_back(*entry);
    }
    return out;
}

}  // namespace kestrova::settings_files
