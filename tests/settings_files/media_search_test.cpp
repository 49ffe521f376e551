// The file browser's search and grouping over hand-made entries.
#include "features/settings_screen/files/services/media_browser_search.h"

#include <gtest/gtest.h>

#include "core/text/case.h"
#include "core/text/whitespace.h"
#include "features/settings_screen/files/logic/river_file_sections.h"

namespace kestrova::settings_files {
namespace {

// Arguments are positional and a test names only as many as it needs. The archived flag is stored
// on the note, so passing true without a noteTitle has no effect: the entry then gets no note at
// all. A blank noteTitle or river still creates the note or folder, which is how the tests reach
// the blank-name cases.
MediaBrowserAssetEntry entry(std::string type, std::optional<std::string> name,
                             std::optional<std::string> ext = std::nullopt,
                             std::optional<std::string> noteTitle = std::nullopt,
                             std::optional<std::string> river = std::nullopt, bool archived = false,
                             std::int64_t updated = 0,
                             std::optional<std::string> mime = std::nullopt) {
    MediaBrowserAssetEntry e;
    e.asset.mediaType = std::move(type);
    e.asset.displayName = std::move(name);
    e.asset.fileExtension = std::move(ext);
    e.asset.mimeType = std::move(mime);
    e.asset.updatedAt = DateTime{updated, true};
    if (noteTitle) {
        e.thought = db::Thought{};
        e.thought->title = noteTitle;
        e.thought->archived = archived;
    }
    if (river) {
        e.river = db::River{};
        e.river->name = *river;
    }
    return e;
}

// Reads through the pointers, so the entries they lead to must still be alive when this is called.
std::vector<std::string> titles(const std::vector<const MediaBrowserAssetEntry*>& entries) {
    std::vector<std::string> out;
    for (const auto* e : entries) {
        out.push_back(mediaEntryTitle(*e));
    }
    return out;
}

std::vector<std::string> titles(const std::vector<MediaBrowserAssetEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) {
        out.push_back(mediaEntryTitle(e));
    }
    return out;
}

std::vector<MediaBrowserAssetEntry> search(const std::vector<MediaBrowserAssetEntry>& all,
                                           std::string_view query) {
    return MediaBrowserSearchIndex(all).search(query);
}

// The index is a temporary and is gone when the caller reads hit.entry, so the tests rely on those
// pointers leading into all. Keep all in a named variable for as long as the hits are used.
std::vector<MediaBrowserSearchHit> rank(const std::vector<MediaBrowserAssetEntry>& all,
                                        std::string_view query) {
    return MediaBrowserSearchIndex(all).rank(query);
}

TEST(MediaEntryTexts, TitlesAndSearchText) {
    // Without a display name the title is built from the type's label and the extension, trimmed
    // and in lower case: " PNG " gives "Image.png".
    EXPECT_EQ(mediaEntryTitle(entry("image", std::nullopt, " PNG ")), "Image.png");
    // A name of spaces counts as no name, and the type is matched after trimming and without
    // regard to case. With no extension the label stands alone.
    EXPECT_EQ(mediaEntryTitle(entry(" Audio ", "  ")), "Voice note");
    EXPECT_EQ(mediaEntryTitle(entry("file", " Report ")), "Report");
    // Type, MIME type, extension and folder name make up the search text, in that order. The blank
    // note title adds nothing, the blank folder name reads as Inbox, and the display name "r" is
    // not in it, since titles are matched separately.
    const auto e = entry("file", "r", "pdf", "  ", " ", false, 0, "application/pdf");
    EXPECT_EQ(mediaEntryNoteTitle(e), std::nullopt);
    EXPECT_EQ(mediaEntryRiverName(e), "Inbox");
    EXPECT_EQ(mediaEntrySearchText(e), "file application/pdf pdf Inbox");
    EXPECT_EQ(mediaEntrySubtitle(entry("audio", "x")), "Voice note");
    EXPECT_EQ(genericPreviewLabel(entry("file", "x", " docx ")), "DOCX");
    // A blank extension counts as none, and then the type decides the label.
    EXPECT_EQ(genericPreviewLabel(entry("file", "x", " ")), "File");
    EXPECT_EQ(genericPreviewLabel(entry("video", "x")), "Image");
}

TEST(MediaBrowserSearch, ShortAndEmptyQueriesFilterWithoutScoring) {
    const std::vector<MediaBrowserAssetEntry> all = {entry("file", "Zeta"), entry("file", "alpha"),
                                                     entry("image", "beta")};
    EXPECT_EQ(titles(search(all, "   ")), titles(all));
    // One letter: containment only, given order kept ("file" holds an e too).
    EXPECT_EQ(titles(search(all, " A ")), (std::vector<std::string>{"Zeta", "alpha", "beta"}));
    // The one-letter filter really drops entries: z occurs in no other title and in none of the
    // words "file", "image" and "Inbox".
    EXPECT_EQ(titles(search(all, "z")), (std::vector<std::string>{"Zeta"}));
}

TEST(MediaBrowserSearch, ScoresAndTiers) {
    const std::vector<MediaBrowserAssetEntry> all = {
        entry("file", "budget plan", "txt"),  // words in another order
        entry("file", "Plan budget", "txt"),  // contains the query
        entry("file", "scan", "pdf", std::nullopt, std::nullopt, false, 0, "application/pdf"),
        entry("file", "Plan budget old", "txt", "Old", std::nullopt, true),  // archived
        entry("image", "holiday", "png", "Trip", "Work"),
    };
    const auto hits = rank(all, "plan budget");
    // The lines below index up to hits[2], so a shorter result has to end the test here. More than
    // three is allowed because a weak match may add another entry.
    ASSERT_GE(hits.size(), 3u);
    // This entry and "budget plan" both score 1.0, since full word coverage gives 0.84 + 0.16 * 1.
    // They also share the tier and the date, so only the higher fuzzy figure of the exact wording
    // can put this one first.
    EXPECT_EQ(mediaEntryTitle(*hits[0].entry), "Plan budget");
    EXPECT_DOUBLE_EQ(hits[0].score, 1.0);
    EXPECT_EQ(mediaEntryTitle(*hits[1].entry), "budget plan");
    EXPECT_DOUBLE_EQ(hits[1].score, 0.84 + 0.16 * 1.0);
    EXPECT_EQ(hits[1].tier(), 1);
    // The title contains the query, which scores 1.0 as well, but the archived note moves the
    // entry to tier 4, and the tier is compared before the score.
    EXPECT_EQ(mediaEntryTitle(*hits[2].entry), "Plan budget old");
    EXPECT_EQ(hits[2].tier(), 4);

    const auto pdf = rank(all, "pdf");
    ASSERT_FALSE(pdf.empty());
    EXPECT_EQ(mediaEntryTitle(*pdf[0].entry), "scan");
    // The title lacks "pdf" and the search text contains it, which gives a flat 0.72 however much
    // of the query the text covers.
    EXPECT_DOUBLE_EQ(pdf[0].score, 0.72);
    EXPECT_EQ(pdf[0].tier(), 2);

    // Folder names and "inbox" are searchable.
    EXPECT_EQ(titles(search(all, "work")), (std::vector<std::string>{"holiday"}));
    // The four entries without a folder are found by the word Inbox in their search text;
    // "holiday" lies in Work and stays out.
    EXPECT_EQ(search(all, "inbox").size(), 4u);
}

TEST(MediaBrowserSearch, TierTable) {
    auto live = entry("file", "a", std::nullopt, "n");
    // The note title is needed here because entry() keeps the archived flag only on a note. The
    // two entries differ in that flag alone.
    auto archived = entry("file", "a", std::nullopt, "n", std::nullopt, true);
    struct Row {
        bool fuzzyOnly, title, text, archived;
        int tier;
    };
    // Tiers do not simply put live before archived. A live fuzzy title (3) comes before an
    // archived exact title (4), but an archived exact text match (5) comes before a live fuzzy one
    // (6). Hits that match neither title nor text come last, live before archived.
    const Row rows[] = {{false, true, false, false, 1},  {false, false, true, false, 2},
                        {true, true, false, false, 3},   {false, true, false, true, 4},
                        {false, false, true, true, 5},   {true, false, true, false, 6},
                        {true, true, false, true, 7},    {true, false, true, true, 8},
                        {false, false, false, false, 9}, {true, false, false, true, 10}};
    for (const auto& r : rows) {
        // The fields are filled by position: entry, score, fuzzy, fuzzyOnly, titleMatch,
        // textMatch. Swapped flags would still compile. Score and fuzzy stay at 0.5 so that only
        // the flags and the note can change the tier.
        MediaBrowserSearchHit hit{
            r.archived ? &archived : &live, 0.5, 0.5, r.fuzzyOnly, r.title, r.text};
        EXPECT_EQ(hit.tier(), r.tier);
    }
    // Same tier, score and fuzzy: the later file first, whatever the given order.
    const std::vector<MediaBrowserAssetEntry> twins = {
        entry("file", "Report", std::nullopt, "n", std::nullopt, false, 5),
        entry("file", "Report", std::nullopt, "n", std::nullopt, false, 10),
        entry("file", "Report", std::nullopt, "n", std::nullopt, false, 7)};
    std::vector<std::int64_t> order;
    for (const auto& hit : rank(twins, "report")) {
        order.push_back(hit.entry->asset.updatedAt.epochMicros);
    }
    // The input order 5, 10, 7 is neither this order nor its reverse, so keeping or reversing the
    // input would fail.
    EXPECT_EQ(order, (std::vector<std::int64_t>{10, 7, 5}));
}

TEST(RiverFileSections, InboxFirstThenByNameNewestFirst) {
    // A folder with a blank name shares the Inbox section; the entry added last under a name
    // decides whether the section counts as the inbox (and so comes first).
    const std::vector<MediaBrowserAssetEntry> all = {
        entry("file", "w1", std::nullopt, "n", "Work", false, 5),
        entry("file", "i", std::nullopt, "n", " ", false, 9),
        entry("file", "B", std::nullopt, "n", std::nullopt, false, 7),
        entry("file", "a", std::nullopt, "n", std::nullopt, false, 7),
        entry("file", "x", std::nullopt, "n", "archive", false, 1),
    };
    const auto sections = buildRiverFileSections(all);
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].name, "Inbox");
    // "i" is newest at 9. "a" and "B" tie at 7 and fall back to the name without regard to case;
    // by bytes "B" would come first.
    EXPECT_EQ(titles(sections[0].entries), (std::vector<std::string>{"i", "a", "B"}));
    // Section names ignore case too, or "Work" would come before "archive".
    EXPECT_EQ(sections[1].name, "archive");
    EXPECT_EQ(sections[2].name, "Work");
    EXPECT_EQ(fileCountSummary(3, 2), "3 files in 2 rivers");
    // The river part appears for two rivers but not for one or none.
    EXPECT_EQ(fileCountSummary(1, 1), "1 file");
    EXPECT_EQ(fileCountSummary(0, 0), "0 files");
    // The order matters: "B" has no folder and comes first, "i" has a blank-named folder and comes
    // last, so "i" decides the flag. In the list above "a" followed "i" and set it.
    std::vector<MediaBrowserAssetEntry> blankLast = {all[2], all[1]};
    const auto unflagged = buildRiverFileSections(blankLast);
    ASSERT_EQ(unflagged.size(), 1u);
    EXPECT_FALSE(unflagged[0].inbox);
}

TEST(RiverFileSections, ColumnsFollowTheWidth) {
    // The steps at 1200 and 560 are pinned from both sides, by 1199 and 559. The other steps are
    // only bracketed: the change from 5 to 4 columns lies somewhere between 960 and 760.
    const std::pair<int, int> cases[] = {{1200, 6}, {1280, 6}, {1199, 5}, {960, 5}, {760, 4},
                                         {700, 3},  {560, 3},  {559, 2},  {300, 2}};
    for (const auto& [width, columns] : cases) {
        EXPECT_EQ(fileBrowserColumns(width), columns) << width;
    }
}

}  // namespace
}  // namespace kestrova::settings_files

#include "features/ai/retrieval/services/search_scoring.h"
#include "features/settings_screen/files/services/prepared_fuzzy.h"

namespace kestrova::settings_files {
namespace {

// The prepared form must give what the shared functions give, or ranking would drift: without
// a search's scratch (plain edit distances) and with it (bit-parallel distances, remembered word
// similarities and containments, each asked twice so the remembered answer is checked too). The
// long query (over 64 characters) takes the plain distance inside a search as well.
TEST(PreparedFuzzy, MatchesTheSharedScoring) {
    std::vector<std::string> queries = {"quartrly rep", "pdf",      "plan budget", "grüsse",
                                        "photo 12",     "xyz",      "a b",         "  Report  ",
                                        "東京 写真",    "aaaa bab", "repport"};
    queries.push_back(std::string(70, 'q') + " report");
    // The newline joins title and search text as the search does for its combined match. The empty
    // text covers length zero, and the last one nearly matches the long query, so the plain
    // distance has real work to do.
    std::vector<std::string> candidates = {"quarterly report 3",
                                           "image\nimage png meeting notes folder 2",
                                           "budget plan",
                                           "grüße aus köln",
                                           "photo 1\nimage png inbox",
                                           "",
                                           "file application/pdf pdf clients",
                                           "東京の写真",
                                           "Report",
                                           "abab baba aaab",
                                           std::string(66, 'q') + " reports"};
    // Words over a small alphabet, so distances of every size occur.
    unsigned seed = 7;
    // Odd rounds add a query and even ones a candidate, 20 each, of 1 to 13 letters; every fifth
    // round adds a second word.
    for (int i = 0; i < 40; ++i) {
        std::string word;
        for (int n = 0; n < 1 + i % 13; ++n) {
            // Unsigned overflow wraps, so the words are the same on every run. The letter comes
            // from the upper bits because the low bits of such a generator repeat in short cycles.
            // The first step turns 7 into 3429651764, whose upper half 52332 leaves 0 modulo 3: an
            // "a".
            seed = seed * 1103515245U + 12345U;
            word += static_cast<char>('a' + (seed >> 16) % 3);
        }
        (i % 2 ? queries : candidates).push_back(word + (i % 5 == 0 ? " ab" : ""));
    }
    // One table serves all candidates, all queries and the scratch, so that a character has the
    // same id on both sides of a comparison.
    GraphemeIds ids;
    std::vector<PreparedText> prepared;
    PackedTextPool pool;
    std::vector<PackedTextPool::Ref> packed;
    for (const auto& c : candidates) {
        prepared.push_back(prepareText(c, ids));
        // prepared and packed grow in step with candidates, so one index i means the same text in
        // all three. Views are taken only after the last add.
        packed.push_back(pool.add(prepared.back()));
    }
    for (const auto& q : queries) {
        const auto pq = prepareText(q, ids, false);
        // Remembered answers hold for one query only, so each query gets its own scratch, which
        // then lives across all candidates.
        QueryScratch scratch(pq, ids);
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const auto& c = candidates[i];
            // The fuzzy figure takes the query with its outer spaces and the coverage takes it
            // trimmed: "  Report  " goes in as "  report  " here and as "report" below. pq is made
            // from the raw query and has to satisfy both.
            const double fuzzy = retrieval::fuzzyTitleSimilarity(text::toLower(q), c);
            const double coverage = retrieval::queryTokenCoverage(text::toLower(text::trim(q)), c);
            EXPECT_DOUBLE_EQ(preparedFuzzySimilarity(pq, prepared[i]), fuzzy) << q << " / " << c;
            EXPECT_DOUBLE_EQ(preparedTokenCoverage(pq, prepared[i]), coverage) << q << " / " << c;
            // The search's packed pool (words read by key) scores the same.
            const PackedText copy = pool.view(packed[i]);
            // The prepared and packed forms use the same scratch, so what one leaves behind must
            // not change the other's figures.
            for (int twice = 0; twice < 2; ++twice) {
                EXPECT_DOUBLE_EQ(preparedFuzzySimilarity(pq, prepared[i], &scratch), fuzzy)
                    << q << " / " << c;
                EXPECT_DOUBLE_EQ(preparedTokenCoverage(pq, prepared[i], &scratch), coverage)
                    << q << " / " << c;
                EXPECT_DOUBLE_EQ(packedFuzzySimilarity(pq, copy, scratch), fuzzy)
                    << q << " / " << c;
                EXPECT_DOUBLE_EQ(packedTokenCoverage(pq, copy, scratch), coverage)
                    << q << " / " << c;
            }
        }
    }
}

}  // namespace
}  // namespace kestrova::settings_files
