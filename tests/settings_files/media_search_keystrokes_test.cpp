// The prepared search against the search written out step by step over the shared scoring
// functions, for every keystroke of several typed queries over a mixed fixture: the same
// entries in the same order, with the same figures. Each keystroke is a fresh search: a longer
// query can bring back an entry a shorter one dropped (edit similarity is not monotone).
#include <gtest/gtest.h>

#include <algorithm>

#include "core/text/case.h"
#include "core/text/search_text.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/ai/retrieval/services/search_scoring.h"
#include "features/settings_screen/files/services/media_browser_search.h"

namespace kestrova::settings_files {
namespace {

bool has(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

// The rank order as its rule reads: lower tier, higher score, higher fuzzy, later file.
bool rankedBefore(const MediaBrowserSearchHit& a, const MediaBrowserSearchHit& b) {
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

// The search as its rules read, over the shared functions, with nothing prepared.
std::vector<MediaBrowserSearchHit> referenceRank(const std::vector<MediaBrowserAssetEntry>& all,
                                                 std::string_view query) {
    const std::string trimmed(text::trim(query));
    const std::string q = text::toLower(trimmed);
    const auto keywords = search::searchKeywords(trimmed);
    std::vector<MediaBrowserSearchHit> hits;
    for (const auto& e : all) {
        const std::string t = text::toLower(mediaEntryTitle(e));
        const std::string s = text::toLower(mediaEntrySearchText(e));
        const std::string both = t + "\n" + s;
        const double a = retrieval::queryTokenCoverage(q, t);
        const double b = retrieval::queryTokenCoverage(q, s);
        const auto all = [&](std::string_view in) {
            return std::all_of(keywords.begin(), keywords.end(),
                               [&](const std::string& k) { return has(in, k); });
        };
        double score;
        if (has(t, q)) {
            score = 1;
        } else if (all(t) && a > 0) {
            score = 0.84 + 0.16 * a;
        } else if (has(s, q)) {
            score = 0.72;
        } else if (all(both) && b > 0) {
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
        hit.entry = &e;
        hit.score = std::clamp(score, 0.0, 1.0);
        hit.fuzzy = std::clamp(fuzzy, 0.0, 1.0);
        hit.fuzzyOnly = fuzzyOnly;
        hit.titleMatch = has(t, q) || a > 0.5 || fuzzyTitle >= 0.72;
        hit.textMatch = has(s, q) || b > 0.5 || fuzzyBoth >= 0.72;
        hits.push_back(hit);
    }
    std::stable_sort(hits.begin(), hits.end(), rankedBefore);
    return hits;
}

MediaBrowserAssetEntry entry(int i) {
    static const char* const names[] = {"Quarterly report", "Photo",          "",
                                        "Budget plan 2026", "Grüße aus Köln", "scan",
                                        "東京 写真",        "abcdef"};
    static const char* const types[] = {"image", "file", "audio"};
    static const char* const extensions[] = {"png", "pdf", "m4a", "docx", ""};
    MediaBrowserAssetEntry e;
    e.asset.mediaType = types[i % 3];
    const std::string name = names[i % 8];
    e.asset.displayName =
        name.empty() ? std::optional<std::string>() : name + " " + std::to_string(i % 7);
    e.asset.fileExtension = extensions[i % 5];
    if (i % 5 == 1) {
        e.asset.mimeType = "application/pdf";
    }
    e.asset.updatedAt = DateTime{static_cast<std::int64_t>(i % 4), true};
    if (i % 6 != 0) {
        e.thought = db::Thought{};
        e.thought->title = i % 4 ? "Meeting notes " + std::to_string(i % 9) : "Reise";
        e.thought->archived = i % 7 == 0;
    }
    if (i % 3 != 0) {
        e.river = db::River{};
        e.river->name = i % 2 ? "Work" : "Folder " + std::to_string(i % 5);
    }
    return e;
}

TEST(MediaBrowserSearchKeystrokes, EveryKeystrokeEqualsTheSearchAsWritten) {
    std::vector<MediaBrowserAssetEntry> all;
    for (int i = 0; i < 160; ++i) {
        all.push_back(entry(i));
    }
    const MediaBrowserSearchIndex index(all);
    std::size_t keystrokes = 0;
    for (const std::string typed : {"quartrly rep", "xbcd", "budget pln 2026", "grusse koln",
                                    "pdf work", "the plan", "東京写真", "  Meeting  Notes 3"}) {
        for (std::size_t n = 1; n <= typed.size(); ++n) {
            const std::string query = typed.substr(0, n);
            if (text::utf16Length(text::trim(query)) < 2) {
                continue;  // one character filters without scoring (tested beside)
            }
            // A cut inside a character is not something one types.
            if (!text::isValidUtf8(query)) {
                continue;
            }
            ++keystrokes;
            const auto expected = referenceRank(all, query);
            const auto got = index.rank(query);
            ASSERT_EQ(got.size(), expected.size()) << query;
            const auto refs = index.searchRefs(query);
            ASSERT_EQ(refs.size(), expected.size()) << query;
            for (std::size_t i = 0; i < got.size(); ++i) {
                // Hits equal in all four figures have no defined order: compare the figures.
                EXPECT_EQ(got[i].tier(), expected[i].tier()) << query << " #" << i;
                EXPECT_DOUBLE_EQ(got[i].score, expected[i].score) << query << " #" << i;
                EXPECT_DOUBLE_EQ(got[i].fuzzy, expected[i].fuzzy) << query << " #" << i;
                EXPECT_EQ(got[i].titleMatch, expected[i].titleMatch) << query << " #" << i;
                EXPECT_EQ(got[i].textMatch, expected[i].textMatch) << query << " #" << i;
                EXPECT_EQ(refs[i], got[i].entry) << query << " #" << i;
            }
        }
    }
    EXPECT_GT(keystrokes, 60u);
}

// "xb" shares too little with "abcdef 0" to stay, "xbcd" is close enough again: a search that
// only narrowed the last results would lose it.
TEST(MediaBrowserSearchKeystrokes, ALongerQueryCanBringBackADroppedEntry) {
    std::vector<MediaBrowserAssetEntry> all = {entry(7)};
    const MediaBrowserSearchIndex index(all);
    EXPECT_TRUE(index.searchRefs("xb").empty());
    EXPECT_EQ(index.searchRefs("xbcd").size(), 1u);
}

}  // namespace
}  // namespace kestrova::settings_files
