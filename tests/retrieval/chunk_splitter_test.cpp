// The splitter against the straightforward form it replaced, which measured the whole rest of
// the text for every piece it cut (quadratic in a long paragraph). The two must cut the same
// pieces, with the same offsets and overlaps, on every kind of text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "core/text/graphemes.h"
#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/ai/retrieval/chunking/ai_chunker.h"
#include "features/ai/retrieval/chunking/chunk_splitter.h"

namespace kestrova::retrieval {
namespace {

namespace reference {

using text::Regex;
using text::RegexOptions;
using text::RegexSyntax;

// Order is preference: prose tries sentence ends first and any white space second, while code and
// tables break only after a newline. A match includes the white space after the mark, so that
// space stays with the piece before the cut.
const std::vector<Regex>& boundaries(BlockKind kind) {
    static const std::vector<Regex> lines{Regex("\n")};
    static const std::vector<Regex> prose{
        Regex("[.!?\\u2026][\"\\u201D\\u2019)]?\\s+",
              RegexOptions{.syntax = RegexSyntax::EcmaScript}),
        Regex("\\s+", RegexOptions{.syntax = RegexSyntax::EcmaScript})};
    return kind == BlockKind::codeBlock || kind == BlockKind::tableRow ? lines : prose;
}

bool fitsWithPrefix(std::string_view prefix, std::string_view text) {
    return EstimatedTokenBudget::fits(prefixedText(prefix, text));
}

// The text cut to at most `limit` UTF-16 units: at the last boundary past two thirds of the
// limit, else at whole user-perceived characters.
std::string cut(std::string_view text, std::size_t limit, BlockKind kind) {
    const std::size_t length = text::utf16Length(text);
    if (limit >= length) {
        return std::string(text);
    }
    for (const Regex& boundary : boundaries(kind)) {
        std::size_t lastEnd = 0;
        std::size_t lastByte = 0;
        // Matches come in text order, so the first one ending past the limit ends the search. The
        // same boundary is kept twice, in UTF-16 units to compare with the limit and in bytes to
        // slice the text.
        for (const auto& m : boundary.findAll(text)) {
            if (m.end16() > limit) {
                break;
            }
            lastEnd = m.end16();
            lastByte = m.end();
        }
        // A boundary too early would make a tiny piece. With a limit of 100 the division gives 66,
        // so the boundary must end at 67 or later; otherwise the next, weaker pattern gets its
        // turn.
        if (lastEnd > (2 * limit) / 3) {
            return std::string(text.substr(0, lastByte));
        }
    }
    std::size_t units = 0;
    std::size_t bytes = 0;
    // No boundary was good enough, so whole graphemes are added while they fit. A cluster that
    // would cross the limit is left for the next piece.
    for (const auto& g : search::graphemes(text)) {
        const std::size_t u = text::utf16Length(g);
        if (units + u > limit) {
            break;
        }
        units += u;
        bytes += g.size();
    }
    // The first grapheme alone is longer than the limit. It is taken whole anyway, so the caller
    // gets a piece and moves on.
    if (bytes == 0) {
        bytes = search::firstGraphemeSize(text);
    }
    return std::string(text.substr(0, bytes));
}

// Drops everything up to and including the first white-space character; empty when none.
std::string dropFirstWord(std::string_view tail) {
    for (const auto cp : text::CodePoints(tail)) {
        if (cp.valid && text::isJsWhitespace(cp.codePoint)) {
            // Exactly one white-space character goes with the word: "ab cd" gives "cd", but two
            // spaces leave one in front. Each call that finds white space shortens the text, which
            // the overlap loop needs to end.
            return std::string(tail.substr(cp.offset + cp.size));
        }
    }
    return {};
}

bool hasWhitespace(std::string_view text) {
    for (const auto cp : text::CodePoints(text)) {
        if (cp.valid && text::isJsWhitespace(cp.codePoint)) {
            return true;
        }
    }
    return false;
}

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
long roundHalfAway(double value) {
    return static_cast<long>(value < 0 ? std::ceil(value - 0.5) : std::floor(value + 0.5));
}

// Works in three passes: cut the text into pieces that fit, give each its offsets, then put the
// tail of the one before in front of each. Overlaps come last, so they affect neither the cuts nor
// the offsets.
std::vector<ChunkPiece> split(std::string_view text, BlockKind kind, std::string_view prefix,
                              std::size_t start, std::size_t end) {
    constexpr int maxTokens = EstimatedTokenBudget::kMaxTokens;
    std::vector<std::string> texts;
    std::size_t position = 0;  // bytes
    while (position < text.size()) {
        const std::string_view rest = text.substr(position);
        if (fitsWithPrefix(prefix, rest)) {
            texts.emplace_back(rest);
            break;
        }
        const int prefixCost = prefix.empty() ? 0 : EstimatedTokenBudget::estimate(prefix) + 1;
        const std::size_t restLength = text::utf16Length(rest);
        // Average UTF-16 units per estimated token, used to guess the first limit. A rest of 3000
        // units estimated at 1000 tokens gives 3, so 200 free tokens would start the limit at 600.
        // The floor of 1 avoids dividing by zero.
        const double rate =
            static_cast<double>(restLength) / std::max(EstimatedTokenBudget::estimate(rest), 1);
        auto limit = static_cast<std::size_t>(
            std::max(0.0, std::floor(rate * static_cast<double>(maxTokens - prefixCost))));
        // A prefix that uses up the whole budget leaves a limit of 0 here; it is raised to 1 so
        // that cutting still yields something.
        limit = std::clamp<std::size_t>(limit, 1, restLength);
        std::string piece;
        while (true) {
            piece = cut(rest, limit, kind);
            // A lone grapheme is accepted even when it does not fit, because nothing smaller may
            // be cut.
            if (piece.empty() || fitsWithPrefix(prefix, piece) ||
                search::firstGraphemeSize(piece) == piece.size()) {
                break;
            }
            // Shrinks from the piece really cut, not from the old limit: a 100-unit piece makes
            // the next limit 90. Each try is therefore shorter than the last, and the loop ends at
            // a fit or a single grapheme.
            limit = std::max<std::size_t>(
                1, static_cast<std::size_t>(
                       std::floor(0.9 * static_cast<double>(text::utf16Length(piece)))));
        }
        // The position has to advance on every round, or the outer loop would not end.
        if (piece.empty()) {
            piece = std::string(rest.substr(0, search::firstGraphemeSize(rest)));
        }
        position += piece.size();
        texts.push_back(std::move(piece));
    }

    std::vector<ChunkPiece> pieces;
    // Offsets share out the range from start to end by each piece's part of the total length. From
    // 7 to 107 with 100 units in all, a piece ending at unit 40 ends at offset 47.
    std::size_t total = 0;
    for (const auto& t : texts) {
        total += text::utf16Length(t);
    }
    std::size_t running = 0;
    std::size_t previousEnd = start;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        running += text::utf16Length(texts[i]);
        // The last piece takes the end as given, so rounding cannot leave a gap there.
        std::size_t pieceEnd =
            i + 1 == texts.size()
                ? end
                : (total == 0
                       ? start
                       : start + static_cast<std::size_t>(roundHalfAway(
                                     static_cast<double>(end - start) *
                                     static_cast<double>(running) / static_cast<double>(total))));
        // Rounding could give a short piece no width when the range is narrower than the text;
        // every piece gets at least one offset.
        pieceEnd = std::max(pieceEnd, previousEnd + 1);
        pieces.push_back({texts[i], previousEnd, pieceEnd, 0});
        previousEnd = pieceEnd;
    }
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        // Taken from texts, not pieces: the entry in pieces may already carry an overlap of its
        // own, which would then be copied on.
        const std::string& previous = texts[i - 1];
        const std::size_t previousLength = text::utf16Length(previous);
        const std::size_t take = std::min(previousLength, EstimatedTokenBudget::kOverlapCharacters);
        std::string tail = text::utf16Substring(previous, previousLength - take, previousLength);
        // The tail most likely starts inside a word, so that part is dropped. A tail with no white
        // space is kept whole, since dropping would empty it.
        if (hasWhitespace(tail)) {
            tail = dropFirstWord(tail);  // the overlap begins at a word
        }
        // Gives up one word at a time until overlap, newline and piece fit together. A tail
        // without white space goes at once, and the piece then has no overlap.
        while (!tail.empty() && !fitsWithPrefix(prefix, tail + "\n" + pieces[i].text)) {
            tail = dropFirstWord(tail);
        }
        if (!tail.empty()) {
            // The extra one counts the newline between overlap and piece, so skipping this many
            // units leads to the piece's own text.
            pieces[i].overlapCharacters = text::utf16Length(tail) + 1;
            pieces[i].text = tail + "\n" + pieces[i].text;
        }
    }
    return pieces;
}

}  // namespace reference

void expectSamePieces(const std::string& text, BlockKind kind, const std::string& prefix,
                      const std::string& label) {
    // A start other than zero exposes a splitter that drops it. The range is as wide as the text,
    // so offsets match real UTF-16 positions.
    const std::size_t end = 7 + text::utf16Length(text);
    const auto expected = reference::split(text, kind, prefix, 7, end);
    const auto actual = splitOversizedText(text, kind, prefix, 7, end);
    // The loop below indexes both lists by one counter, so unequal sizes must stop here. The
    // assertion leaves only this helper, and the remaining cases still run.
    ASSERT_EQ(actual.size(), expected.size()) << label;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].text, expected[i].text) << label << " piece " << i;
        EXPECT_EQ(actual[i].start, expected[i].start) << label << " piece " << i;
        EXPECT_EQ(actual[i].end, expected[i].end) << label << " piece " << i;
        EXPECT_EQ(actual[i].overlapCharacters, expected[i].overlapCharacters)
            << label << " piece " << i;
    }
}

std::string repeated(std::string_view unit, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += unit;
    }
    return out;
}

// Words, numbers, marks and sentence ends drawn at random, with some wide characters.
std::string randomProse(std::uint32_t seed, std::size_t words) {
    static const char* const parts[] = {
        "the",          "quarterly", "report",          "42",           "x",
        "(see",         "above)",    "caf\xC3\xA9",     "na\xC3\xAFve", "\xF0\x9F\x98\x80",
        "\xE2\x80\x94", "e\xCC\x81", "extraordinarily", "a-b",          "1,234.5",
        "end.",         "what?",     "\"quoted.\"",     "\xE2\x80\xA6", "\xE6\x97\xA5\xE6\x9C\xAC"};
    // Single spaces are repeated to make them more frequent, three in seven. Two of the seven gaps
    // hold a newline, which gives the prose cut as code some line breaks.
    static const char* const gaps[] = {" ", " ", " ", "  ", "\n", "\t", " \n"};
    // The standard fixes this generator's sequence, and plain remainders avoid the library's own
    // distributions, so a seed gives the same text on every platform.
    std::mt19937 random(seed);
    std::string out;
    for (std::size_t i = 0; i < words; ++i) {
        out += parts[random() % std::size(parts)];
        out += gaps[random() % std::size(gaps)];
    }
    return out;
}

TEST(ChunkSplitter, CutsWhatTheWholeTextMeasureCut) {
    std::string logLines;  // one paragraph of single-newline lines, as a pasted log gives
    for (int i = 0; i < 1200; ++i) {
        logLines += "2026-12-30 01:32:" + std::to_string(i % 60) + " worker " + std::to_string(i) +
                    " INFO request served in " + std::to_string(i * 7 % 900) + "ms\n";
    }
    const std::string sentences = repeated("A sentence ends here. Another one follows it! ", 400);
    // Without any boundary, each cut falls through to counting graphemes.
    const std::string longWord = repeated("abcdefghij", 900);
    const std::string wideWord = repeated("\xE6\x97\xA5\xF0\x9F\x98\x80", 700);
    const std::string marks = repeated("a\xCC\x81\xCC\x82\xCC\x83", 800);  // long clusters
    // Clusters longer than any small look-ahead past the cut.
    const std::string stacked = repeated("o" + repeated("\xCC\x81", 90) + " ", 40);
    // Each flag is a pair of code points, so a cut in this unbroken run must not separate the two
    // halves.
    const std::string flags = repeated("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", 900);
    // The closing spaces form one single match that ends far past the limit, so it is no use as a
    // boundary and the run has to be cut by graphemes.
    const std::string wordThenSpaces = repeated("dense;words ", 300) + std::string(9000, ' ');
    const std::string crlf = repeated("line of text\r\n", 700);
    const std::string code = repeated("    let value = compute(x, y); // note\n", 300);
    const std::string table = repeated("| 1 | 2 | 3 |\n", 500);

    // Holds pointers into the strings of this test, which are declared before the table and
    // outlive it.
    struct Case {
        const char* label;
        const std::string* text;
        BlockKind kind;
        const char* prefix;
    };
    const std::string prose = randomProse(1, 6000);
    const std::string prose2 = randomProse(2, 3000);
    const Case cases[] = {
        {"log lines", &logLines, BlockKind::paragraph, ""},
        {"log lines with prefix", &logLines, BlockKind::paragraph, "Server log \xE2\x80\xBA Today"},
        {"sentences", &sentences, BlockKind::paragraph, "Notes"},
        {"one long word", &longWord, BlockKind::paragraph, ""},
        {"wide word", &wideWord, BlockKind::listItem, "T"},
        {"combining marks", &marks, BlockKind::paragraph, ""},
        {"stacked marks", &stacked, BlockKind::paragraph, ""},
        {"stacked marks as code", &stacked, BlockKind::codeBlock, ""},
        {"flags", &flags, BlockKind::quote, ""},
        {"words then spaces", &wordThenSpaces, BlockKind::paragraph, ""},
        {"CR LF", &crlf, BlockKind::paragraph, ""},
        {"code", &code, BlockKind::codeBlock, "Code"},
        {"table", &table, BlockKind::tableRow, ""},
        {"random prose", &prose, BlockKind::paragraph, "A title \xE2\x80\xBA Section"},
        {"random prose as code", &prose2, BlockKind::codeBlock, ""},
    };
    for (const auto& c : cases) {
        expectSamePieces(*c.text, c.kind, c.prefix, c.label);
    }
}

}  // namespace
}  // namespace kestrova::retrieval
