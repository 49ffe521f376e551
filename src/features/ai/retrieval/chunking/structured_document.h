// A source text cut into typed blocks with their heading trail and source range (UTF-16 code
// units): the markdown form runs a small line scanner (headings, fences, rules, tables, quotes,
// task and list items, paragraphs; no nesting), the plain-text form only cuts paragraphs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::retrieval {

enum class BlockKind { heading, paragraph, listItem, task, quote, tableRow, codeBlock, rule };

struct DocumentBlock {
    BlockKind kind = BlockKind::paragraph;
    std::string text;
    std::vector<std::string> headingPath;  // enclosing headings, outermost first
    std::size_t start = 0;
    std::size_t end = 0;
    friend bool operator==(const DocumentBlock&, const DocumentBlock&) = default;
};

struct StructuredDocument {
    std::string source;
    std::vector<DocumentBlock> blocks;

    static StructuredDocument fromMarkdown(std::string_view source);
    static StructuredDocument fromPlainText(std::string_view source);
};

}  // namespace kestrova::retrieval
