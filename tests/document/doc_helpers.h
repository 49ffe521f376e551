// Small builders and a readable, id-free description of documents for the editor tests.
#pragma once

#include <string>
#include <vector>

#include "document/document.h"

namespace kestrova::thought_editor::testing {

// A style over the range from start up to but not including end: 0 and 5 cover the whole of
// "alpha".
struct Span {
    Attribution attribution;
    std::size_t start;
    std::size_t end;
};

// Offsets count units of the attributed text, which is UTF-16, and not bytes of the UTF-8 passed
// in. The two differ as soon as the text is not ASCII.
inline AttributedText styled(std::string_view text, std::vector<Span> spans = {}) {
    auto t = AttributedText::fromUtf8(text);
    for (const auto& s : spans) {
        t.addAttribution(s.attribution, s.start, s.end);
    }
    return t;
}

// The text is taken literally: markdown signs in it stay as characters.
inline BlockPtr para(std::string_view text, std::string type = "paragraph") {
    return makeParagraph(AttributedText::fromUtf8(text), std::move(type));
}

inline BlockPtr task(std::string_view text, bool done = false, int indent = 0) {
    return makeTask(AttributedText::fromUtf8(text), done, indent);
}

// Changes a copy, so a block already shared with a document stays as it was. The copy keeps the id
// of the original.
inline BlockPtr withMeta(BlockPtr b, const char* key, Metadata value) {
    auto copy = std::make_shared<Block>(*b);
    copy->metadata[key] = std::move(value);
    return copy;
}

inline std::string kindName(BlockKind k) {
    switch (k) {
        case BlockKind::Paragraph:
            return "P";
        case BlockKind::ListItem:
            return "L";
        case BlockKind::Task:
            return "T";
        case BlockKind::Table:
            return "Table";
        case BlockKind::Image:
            return "Img";
        case BlockKind::HorizontalRule:
            return "Hr";
        case BlockKind::Video:
            return "Video";
        case BlockKind::Audio:
            return "Audio";
        case BlockKind::File:
            return "File";
        case BlockKind::ImageRow:
            return "Row";
        case BlockKind::Opaque:
            return "Opaque";
    }
    // Reached only for a value outside the listed kinds. With no default case in the switch,
    // compilers can warn when a new kind is missing here.
    return "?";
}

// Gives the text in quotes, then the spans, then the formulas, as in 'a b' <0 2-3>. The
// attribution kind is printed as its enum number, so reordering that enum changes the expected
// strings of the tests.
inline std::string describeText(const AttributedText& t) {
    std::string out = "'" + t.toUtf8() + "'";
    for (const auto& s : t.spans) {
        out += " <" + std::to_string(static_cast<int>(s.attribution.kind)) +
               (s.attribution.value.empty() ? "" : ":" + s.attribution.value) + " " +
               std::to_string(s.start) + "-" + std::to_string(s.end) + ">";
    }
    for (const auto& [offset, p] : t.placeholders) {
        // Placeholders of other types than math leave no mark in the output.
        if (const auto* m = std::get_if<MathPlaceholder>(&p)) {
            out += " {math " + m->tex + (m->isDisplay ? " display" : "") + " @" +
                   std::to_string(offset) + "}";
        }
    }
    return out;
}

// Everything but node ids (table identities and cell payload keep theirs).
inline std::string describe(const Block& b) {
    // Fields at their default value are left out, which keeps expected strings short: an open task
    // without indent is just T 'one'. The order of the parts is fixed, and tests compare the whole
    // string.
    std::string out = kindName(b.kind);
    if (b.indent)
        out += " indent=" + std::to_string(b.indent);
    if (b.completed)
        out += " done";
    if (b.ordered)
        out += " ordered";
    if (!b.url.empty())
        out += " url=" + b.url;
    if (!b.altText.empty())
        out += " alt=" + b.altText;
    if (!b.metadata.empty())
        out += " " + b.metadata.dump();
    if (b.isTextBlock())
        out += " " + describeText(b.text);
    // Cells are blocks themselves, so each is described by a recursive call: a row reads
    // [(cell)(cell)].
    for (const auto& row : b.rows) {
        out += " [";
        for (const auto& c : row)
            out += "(" + describe(*c) + ")";
        out += "]";
    }
    for (const auto& i : b.imageRowItems)
        out += " item=" + i.assetId + (i.source ? "@" + *i.source : "");
    // The split is printed for every image row, the height only when one is set.
    if (b.kind == BlockKind::ImageRow) {
        out += " split=" + std::to_string(b.split);
        if (b.displayHeight)
            out += " h=" + std::to_string(*b.displayHeight);
    }
    return out;
}

inline std::vector<std::string> describe(const Document& d) {
    std::vector<std::string> out;
    for (const auto& b : d.blocks())
        out.push_back(describe(*b));
    return out;
}

}  // namespace kestrova::thought_editor::testing
