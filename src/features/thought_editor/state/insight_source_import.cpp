/*
 * Converts a source note into document blocks, and packs its ids into a short text that can be
 * checked during a drag. The citation is added to exactly one block, the last one. Drag text is
 * parsed strictly, so malformed input gives no drag at all.
 */
#include "features/thought_editor/state/insight_source_import.h"

#include <charconv>
#include <sstream>

#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "document/markdown_extensions.h"

namespace kestrova::thought_editor {

AttributedText citedText(const std::string& text, int n) {
    AttributedText out = AttributedText::fromUtf8(text);
    if (!text.empty()) {
        out.appendPlain(u" ");
    }
    // Taken after the blank, so the link covers the marker alone: "ab" with n = 3 becomes "ab
    // [3]", linked from 3 to 6.
    const std::size_t start = out.length();
    out.appendPlain(text::toUtf16("[" + std::to_string(n) + "]"));
    out.addAttribution(citationLinkAttribution(n), start, out.length());
    return out;
}

std::vector<BlockPtr> sourceImportNodes(const db::Thought& source, int n) {
    std::string title(text::trim(source.title.value_or("")));
    if (title.empty()) {
        title = "Untitled source";
    }
    // Only the end is trimmed: a first line's indent survives, while trailing blank lines go, so
    // that the citation lands on a line with text.
    const std::string plain(text::trimRight(source.bodyPlaintext));
    std::vector<BlockPtr> blocks;
    if (!text::trim(plain).empty()) {
        blocks.push_back(makeParagraph(AttributedText::fromUtf8(title), "header4"));
        std::vector<std::string> lines;
        std::size_t from = 0;
        while (true) {
            const std::size_t at = plain.find('\n', from);
            // "a\n\nb" gives "a", "" and "b": an inner blank line becomes an empty paragraph. The
            // last piece has no newline after it and ends the loop, so there is at least one line
            // to cite.
            lines.push_back(plain.substr(from, at == std::string::npos ? at : at - from));
            if (at == std::string::npos) {
                break;
            }
            from = at + 1;
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            blocks.push_back(makeParagraph(i + 1 == lines.size()
                                               ? citedText(lines[i], n)
                                               : AttributedText::fromUtf8(lines[i])));
        }
        return blocks;
    }
    // Without a body the title itself carries the citation. It is trimmed afresh to leave out the
    // "Untitled source" fallback, so an untitled source becomes just "[n]". Only this path makes a
    // task block; a task with a body is imported as heading and paragraphs.
    const std::string bare(text::trim(source.title.value_or("")));
    if (source.isTask) {
        auto task = makeTask(citedText(bare, n), source.status == "done");
        if (source.status == "cancelled") {
            auto cancelled = std::make_shared<Block>(*task);
            cancelled->metadata["taskCancelled"] = true;
            task = cancelled;
        }
        blocks.push_back(task);
    } else {
        blocks.push_back(makeParagraph(citedText(bare, n)));
    }
    return blocks;
}

bool acceptsInsightSource(const db::Thought& source, std::int64_t openNoteId,
                          bool previewingRemoteChange) {
    return source.insightId && *source.insightId == openNoteId && !previewingRemoteChange;
}

namespace {

std::optional<std::int64_t> decimalId(std::string_view text) {
    std::int64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, value);
    // The whole text must be consumed, so "12x" fails, as do a number too large for 64 bits, zero
    // and negatives.
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end || value <= 0) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string encodeInsightSourceDrag(const db::Thought& source) {
    return std::to_string(source.id) + "," +
           (source.insightId ? std::to_string(*source.insightId) : std::string());
}

std::optional<InsightSourceDrag> decodeInsightSourceDrag(std::string_view text) {
    const auto comma = text.find(',');
    if (comma == std::string_view::npos) {
        return std::nullopt;
    }
    const auto source = decimalId(text.substr(0, comma));
    const auto insightText = text.substr(comma + 1);
    const auto insight = decimalId(insightText);
    // An empty second part means no insight, but an unreadable one refuses the drag: "42," is
    // taken, "42,x" and "42,7,9" are not.
    if (!source || (!insight && !insightText.empty())) {
        return std::nullopt;
    }
    return InsightSourceDrag{*source, insight};
}

bool acceptsInsightSourceDrag(const InsightSourceDrag& drag, std::int64_t openNoteId,
                              bool previewingRemoteChange) {
    // A drag without an insight id equals no note id, so it is refused everywhere.
    return drag.insightId == openNoteId && !previewingRemoteChange;
}

}  // namespace kestrova::thought_editor
