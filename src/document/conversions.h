// Conversions between the editor document and the stored forms of a note body (markdown, plain
// text; body JSON is in body_json.h), and the text helpers the paste and insert paths use.
// None of these fails: bad input falls back to an empty paragraph or to plain text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/document.h"

namespace kestrova::thought_editor {

// The stored body columns of a note row that reading needs.
struct StoredBody {
    std::string body;                          // markdown
    std::optional<std::string> bodyJson;       // {"ops": [...]}
    std::string bodyFormat = "markdown";       // "superdoc" or "markdown"
    std::optional<std::string> bodyPlaintext;  // expected plain text
};

Document markdownToDocument(std::string_view markdown);
// The block reader inside markdownToDocument: keeps "- [-]" tasks as cancelled.
Document parseMarkdownPreservingTaskStates(std::string_view markdown);
// The editable document of a note: its body JSON when that is authoritative and readable,
// else its markdown.
Document thoughtToDocument(const StoredBody& thought);
template <typename Row>
Document thoughtToDocument(const Row& row) requires requires {
    row.body;
    row.bodyFormat;
}
{
    StoredBody b;
    b.body = row.body;
    b.bodyFormat = row.bodyFormat;
    if constexpr (requires { row.bodyJson; }) {
        b.bodyJson = row.bodyJson;
    }
    if constexpr (requires { row.bodyPlaintext; }) {
        b.bodyPlaintext = row.bodyPlaintext;
    }
    return thoughtToDocument(b);
}

std::string documentToMarkdown(const Document& document);
// What documentToMarkdown does to the blocks' written markdown (note links become wiki links).
std::string finishWrittenMarkdown(std::string written);
std::string markdownForSelection(const Document& document, const DocumentSelection& selection);
std::string documentToPlaintext(const Document& document);
std::string attributedTextToPlainTextWithMath(const AttributedText& text);
// Plain text of one block as documentToPlaintext writes it.
std::string blockPlainText(const Block& block);

// The blocks from the selection's first to its last: text blocks cut to the selected part
// (ids and metadata kept), other blocks whole. Empty when the selection is unknown.
std::vector<BlockPtr> blocksInSelection(const Document& document,
                                        const DocumentSelection& selection);

struct IndentedTaskLine {
    int indent = 0;
    std::string text;  // the line without its leading white space
};
std::optional<std::vector<IndentedTaskLine>> parseStandaloneIndentedTaskLines(
    std::string_view text);
Document documentFromPastedMarkdown(std::string_view text);
bool shouldParseAsMarkdown(std::string_view text, bool hasExplicitAttributions = false);
std::string normalizeLineEndings(std::string_view text);

// Embed placeholders: non-text blocks travel through AI formatting as one line each.
bool isEmbedPlaceholderLine(std::string_view text);
std::string embedPlaceholderText(std::size_t blockIndex);
std::vector<std::pair<std::string, BlockPtr>> embedPlaceholderMap(const Document& document);
BlockPtr copyDocumentNode(const BlockPtr& block);
// Markdown of one run of consecutive text blocks, trimmed.
std::string flushTextRun(const std::vector<BlockPtr>& run);
// The markdown of every run of consecutive text blocks, in order.
std::vector<std::string> textRunsMarkdown(const Document& document);
std::string documentToMarkdownWithEmbedPlaceholders(const Document& document,
                                                    const std::vector<std::string>& runs);

}  // namespace kestrova::thought_editor
