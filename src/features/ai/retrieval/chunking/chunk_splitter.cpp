#include "features/ai/retrieval/chunking/chunk_splitter.h"

#include <algorithm>
#include <cmath>

#include "core/text/graphemes.h"
#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/ai/retrieval/chunking/ai_chunker.h"
#include "features/ai/retrieval/chunking/token_tally.h"

namespace kestrova::retrieval {
namespace {

using text::Regex;
using text::RegexOptions;
using text::RegexSyntax;

// Never destroyed: an index job can still be on the database worker when the process exits.
const std::vector<Regex>& boundaries(BlockKind kind) {
    static const std::vector<Regex>& lines = *new std::vector<Regex>{Regex("\n")};
    static const std::vector<Regex>& prose =
        *new std::vector<Regex>{Regex("[.!?\\u2026][\"\\u201D\\u2019)]?\\s+",
                                      RegexOptions{.syntax = RegexSyntax::EcmaScript}),
                                Regex("\\s+", RegexOptions{.syntax = RegexSyntax::EcmaScript})};
    return kind == BlockKind::codeBlock || kind == BlockKind::tableRow ? lines : prose;
}

// The start of the text that holds at least `units` UTF-16 code units (whole code points), or
// the whole text when it is shorter.
std::string_view headOfUnits(std::string_view text, std::size_t units) {
    std::size_t bytes = 0;
    std::size_t counted = 0;
    while (bytes < text.size() && counted < units) {
        const auto d = text::decodeUtf8At(text, bytes);
        counted += d.codePoint >= 0x10000 ? 2 : 1;
        bytes += d.size;
    }
    return text.substr(0, bytes);
}

// The text cut to at most `limit` UTF-16 units (`length` is the text's own): at the last
// boundary past two thirds of the limit, else at whole user-perceived characters.
//
// Only a window a little longer than the limit is looked at, so a cut costs the piece, not the
// rest of the note. A boundary match that ends before the window's end is the match the whole
// text has there (the patterns look one character past their end at most), and the window holds
// more than `limit` units, so every match that can count lies inside it. Clusters are the same
// except perhaps the window's last one, which may continue past it: when the count reaches
// that one the window grows.
std::string_view cut(std::string_view text, std::size_t length, std::size_t limit, BlockKind kind) {
    if (limit >= length) {
        return text;
    }
    std::size_t margin = 64;
    std::string_view window = headOfUnits(text, limit + margin);
    for (const Regex& boundary : boundaries(kind)) {
        std::size_t lastEnd = 0;
        std::size_t lastByte = 0;
        for (const auto& m : boundary.findAll(window)) {
            if (m.end16() > limit) {
                break;
            }
            lastEnd = m.end16();
            lastByte = m.end();
        }
        if (lastEnd > (2 * limit) / 3) {
            return text.substr(0, lastByte);
        }
    }
    std::size_t bytes = 0;
    while (true) {
        const bool whole = window.size() == text.size();
        const auto clusters = search::graphemes(window);
        std::size_t units = 0;
        bytes = 0;
        bool decided = true;
        for (std::size_t i = 0; i < clusters.size(); ++i) {
            if (!whole && i + 1 == clusters.size()) {
                decided = false;
                break;
            }
            const std::size_t u = text::utf16Length(clusters[i]);
            if (units + u > limit) {
                break;
            }
            units += u;
            bytes += clusters[i].size();
        }
        if (decided) {
            break;
        }
        margin *= 4;
        window = headOfUnits(text, limit + margin);
    }
    if (bytes == 0) {
        bytes = search::firstGraphemeSize(text);
    }
    return text.substr(0, bytes);
}

// The UTF-16 length and token estimate of the text from a position to its end, for positions
// that only move forward: one pass over the whole text up front, then each position costs the
// distance it moved. The estimate of a rest is the whole's minus that of the text before it;
// a position inside a word splits that word, so the word's two parts are costed apart.
class RestOfText {
  public:
    explicit RestOfText(std::string_view text) : text_(text) {
        TokenTally all;
        for (std::size_t at = 0; at < text_.size();) {
            const auto d = text::decodeUtf8At(text_, at);
            all.add(d.codePoint);
            totalUnits_ += d.codePoint >= 0x10000 ? 2 : 1;
            at += d.size;
        }
        total_ = all.total();
    }

    void moveTo(std::size_t byte) {
        while (byte_ < byte) {
            const auto d = text::decodeUtf8At(text_, byte_);
            before_.add(d.codePoint);
            units_ += d.codePoint >= 0x10000 ? 2 : 1;
            byte_ += d.size;
        }
    }

    std::size_t units() const { return totalUnits_ - units_; }

    int estimate() {
        const std::size_t open = before_.openWord();
        if (open == 0 || byte_ >= text_.size() ||
            !TokenTally::extendsWord(text::decodeUtf8At(text_, byte_).codePoint)) {
            return static_cast<int>(total_ - before_.total());
        }
        if (wordEnd_ <= byte_) {  // a word not measured yet: find where it ends
            std::size_t at = byte_;
            std::size_t more = 0;
            while (at < text_.size()) {
                const auto d = text::decodeUtf8At(text_, at);
                if (!TokenTally::extendsWord(d.codePoint)) {
                    break;
                }
                ++more;
                at += d.size;
            }
            wordEnd_ = at;
            wordLength_ = open + more;
        }
        const double beforeWord = before_.closed();
        const double wholeWord = TokenTally::wordCost(wordLength_);
        return static_cast<int>(TokenTally::wordCost(wordLength_ - open) +
                                (total_ - beforeWord - wholeWord));
    }

  private:
    std::string_view text_;
    std::size_t byte_ = 0;
    std::size_t units_ = 0;
    std::size_t totalUnits_ = 0;
    double total_ = 0.0;
    TokenTally before_;  // of text_[0, byte_)
    std::size_t wordEnd_ = 0;
    std::size_t wordLength_ = 0;
};

// Drops everything up to and including the first white-space character; empty when none.
std::string dropFirstWord(std::string_view tail) {
    for (const auto cp : text::CodePoints(tail)) {
        if (cp.valid && text::isJsWhitespace(cp.codePoint)) {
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

long roundHalfAway(double value) {
    return static_cast<long>(value < 0 ? std::ceil(value - 0.5) : std::floor(value + 0.5));
}

}  // namespace

std::vector<ChunkPiece> splitOversizedText(std::string_view text, BlockKind kind,
                                           std::string_view prefix, std::size_t start,
                                           std::size_t end) {
    constexpr int maxTokens = EstimatedTokenBudget::kMaxTokens;
    // The estimate of prefix, blank line and text is the prefix's plus the text's: the line
    // feeds end any word and cost nothing.
    const int prefixTokens = prefix.empty() ? 0 : EstimatedTokenBudget::estimate(prefix);
    const int prefixCost = prefix.empty() ? 0 : prefixTokens + 1;
    const auto fits = [&](int tokens) { return prefixTokens + tokens <= maxTokens; };
    std::vector<std::string> texts;
    std::vector<int> tokens;  // each text's estimate
    RestOfText rest(text);
    std::size_t position = 0;  // bytes
    while (position < text.size()) {
        const std::string_view restText = text.substr(position);
        rest.moveTo(position);
        const int restTokens = rest.estimate();
        if (fits(restTokens)) {
            texts.emplace_back(restText);
            tokens.push_back(restTokens);
            break;
        }
        const std::size_t restLength = rest.units();
        const double rate = static_cast<double>(restLength) / std::max(restTokens, 1);
        auto limit = static_cast<std::size_t>(
            std::max(0.0, std::floor(rate * static_cast<double>(maxTokens - prefixCost))));
        limit = std::clamp<std::size_t>(limit, 1, restLength);
        std::string_view piece;
        int pieceTokens = 0;
        while (true) {
            piece = cut(restText, restLength, limit, kind);
            pieceTokens = EstimatedTokenBudget::estimate(piece);
            if (piece.empty() || fits(pieceTokens) ||
                search::firstGraphemeSize(piece) == piece.size()) {
                break;
            }
            limit = std::max<std::size_t>(
                1, static_cast<std::size_t>(
                       std::floor(0.9 * static_cast<double>(text::utf16Length(piece)))));
        }
        if (piece.empty()) {
            piece = restText.substr(0, search::firstGraphemeSize(restText));
            pieceTokens = EstimatedTokenBudget::estimate(piece);
        }
        position += piece.size();
        texts.emplace_back(piece);
        tokens.push_back(pieceTokens);
    }

    std::vector<ChunkPiece> pieces;
    std::vector<std::size_t> lengths;
    std::size_t total = 0;
    for (const auto& t : texts) {
        lengths.push_back(text::utf16Length(t));
        total += lengths.back();
    }
    std::size_t running = 0;
    std::size_t previousEnd = start;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        running += lengths[i];
        std::size_t pieceEnd =
            i + 1 == texts.size()
                ? end
                : (total == 0
                       ? start
                       : start + static_cast<std::size_t>(roundHalfAway(
                                     static_cast<double>(end - start) *
                                     static_cast<double>(running) / static_cast<double>(total))));
        pieceEnd = std::max(pieceEnd, previousEnd + 1);
        pieces.push_back({texts[i], previousEnd, pieceEnd, 0});
        previousEnd = pieceEnd;
    }
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const std::string& previous = texts[i - 1];
        const std::size_t previousLength = lengths[i - 1];
        const std::size_t take = std::min(previousLength, EstimatedTokenBudget::kOverlapCharacters);
        std::string tail = text::utf16Substring(previous, previousLength - take, previousLength);
        if (hasWhitespace(tail)) {
            tail = dropFirstWord(tail);  // the overlap begins at a word
        }
        // Tail, line feed and piece cost the tail's estimate plus the piece's.
        while (!tail.empty() && !fits(EstimatedTokenBudget::estimate(tail) + tokens[i])) {
            tail = dropFirstWord(tail);
        }
        if (!tail.empty()) {
            pieces[i].overlapCharacters = text::utf16Length(tail) + 1;
            pieces[i].text = tail + "\n" + pieces[i].text;
        }
    }
    return pieces;
}

}  // namespace kestrova::retrieval
