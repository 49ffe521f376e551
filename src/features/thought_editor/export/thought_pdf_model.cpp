/*
 * Maps an editor document to the flat print model. buildPdfDocModel walks the blocks in order,
 * blockFor turns each into one print block or drops it, and inlinesOf cuts attributed text into
 * styled runs with formulas split out. The one state carried between blocks is the map of list
 * counters, which buildPdfDocModel owns and clears and blockFor advances, so blocks must be mapped
 * in document order. Images arrive as bytes already loaded, keyed by asset id, and one without
 * bytes is treated as absent.
 */
#include "features/thought_editor/export/thought_pdf_model.h"

#include <glib.h>

#include <algorithm>

#include "core/text/percent.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "document/block_queries.h"
#include "document/conversions.h"
#include "document/formulas/table_calculation.h"
#include "document/markdown_extensions.h"
#include "features/thought_editor/media/local_media_store.h"

namespace kestrova::pdf {

using thought_editor::Attribution;
using thought_editor::Block;
using thought_editor::BlockKind;

namespace {

// An entry with zero bytes counts as missing, so callers have one case to test. The result is a
// copy, because several blocks may show the same asset and the map must stay whole.
std::optional<Bytes> imageOf(const ImageBytesByAsset& images, const std::string& assetId) {
    const auto it = images.find(assetId);
    if (it == images.end() || it->second.empty()) {
        return std::nullopt;
    }
    return it->second;
}

PdfLink linkFor(const std::string& address) {
    if (!isThoughtLink(address)) {
        return PdfWebLink{address};
    }
    GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    // The path pointer belongs to the GUri, so it is copied into a string before the unref below.
    std::string path = uri != nullptr ? g_uri_get_path(uri) : "";
    if (uri != nullptr) {
        g_uri_unref(uri);
    }
    // Segments joined by "/" without empty ones, then decoded.
    std::string joined;
    // Splitting comes before decoding, since the path is still percent-encoded here: a "%2F"
    // inside a segment must not be taken for a separator. A segment that does not decode is kept
    // as it stands.
    std::size_t at = 0;
    while (at <= path.size()) {
        const auto slash = path.find('/', at);
        const std::string segment =
            path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        if (!segment.empty()) {
            joined += (joined.empty() ? "" : "/") + text::percentDecode(segment).value_or(segment);
        }
        if (slash == std::string::npos) {
            break;
        }
        at = slash + 1;
    }
    // A link with no path segments still needs a target, so the whole address is used.
    return PdfWikiLink{joined.empty() ? address : joined};
}

using Counters = std::map<int, int>;

// The shown value of every formula cell of a table, by cell id; none when it cannot be computed
// (the cells then print their text).
std::map<std::string, std::string> formulaValues(const Block& block) {
    std::map<std::string, std::string> out;
    try {
        // The session takes a shared_ptr while `block` is only a borrowed reference, so it is
        // handed a copy.
        const formulas::TableCalculationSession session(std::make_shared<Block>(block));
        const auto& engine = session.engine();
        for (const auto& row : block.rows) {
            for (const auto& cell : row) {
                // Only formula cells enter the map. A cell id that is not found later therefore
                // means "print the cell's own text".
                if (cell && engine.containsCell(cell->id) && engine.cellFor(cell->id).formula) {
                    out[cell->id] = engine.valueFor(cell->id).displayText();
                }
            }
        }
    } catch (const std::exception&) {
        // A failure part way through drops the values already collected, so one table never mixes
        // computed results with formula sources.
        out.clear();
    }
    return out;
}

// An empty result means the block leaves nothing in the print. `counters` is changed by ordered
// list items alone; the caller resets it.
std::optional<PdfDocBlock> blockFor(const Block& block, const ImageBytesByAsset& images,
                                    Counters& counters) {
    switch (block.kind) {
        case BlockKind::Image: {
            const auto id = media::assetIdFromMediaUri(block.url);
            if (auto bytes = id ? imageOf(images, *id) : std::nullopt) {
                return PdfImage{std::move(*bytes)};
            }
            return std::nullopt;
        }
        case BlockKind::ImageRow: {
            PdfImageRow row;
            const auto& items = block.imageRowItems;
            // The sides stay separate optionals, so a lone image keeps its own column. The row is
            // dropped only when both are missing, and items after the second are not printed.
            row.leftBytes = items.size() > 0 ? imageOf(images, items[0].assetId) : std::nullopt;
            row.rightBytes = items.size() > 1 ? imageOf(images, items[1].assetId) : std::nullopt;
            row.splitPercent = block.split;
            if (!row.leftBytes && !row.rightBytes) {
                return std::nullopt;
            }
            return row;
        }
        case BlockKind::Audio:
            return PdfAttachment{PdfAttachmentKind::audio, "Audio recording"};
        case BlockKind::Video:
            return PdfAttachment{PdfAttachmentKind::video, "Video"};
        case BlockKind::File: {
            const std::string name(text::trim(block.altText));
            return PdfAttachment{PdfAttachmentKind::file, name.empty() ? "File attachment" : name};
        }
        case BlockKind::Task:
            return PdfTask{inlinesOf(block.text), block.completed, block.indent};
        case BlockKind::Paragraph: {
            const std::string type = block.blockType();
            // Exactly "header" and one digit: "header3" gives '3' - '0' = 3, while "header7" or
            // "header12" falls through to a plain paragraph.
            if (type.size() == 7 && type.starts_with("header") && type[6] >= '1' &&
                type[6] <= '6') {
                return PdfHeading{type[6] - '0', inlinesOf(block.text)};
            }
            if (type == "blockquote") {
                return PdfBlockquote{inlinesOf(block.text)};
            }
            if (type == "code") {
                return PdfCodeBlock{thought_editor::blockPlainText(block)};
            }
            return PdfParagraph{inlinesOf(block.text)};
        }
        case BlockKind::ListItem: {
            PdfListItem item{inlinesOf(block.text), block.ordered, block.indent, std::nullopt};
            if (block.ordered) {
                // A level not seen yet starts from 0, so its first item is 1. Erasing the deeper
                // levels restarts nested lists: indents 0, 0, 1, 1, 0, 1 print 1, 2, 1, 2, 3, 1.
                const int number = counters[block.indent] + 1;
                counters[block.indent] = number;
                counters.erase(counters.upper_bound(block.indent), counters.end());
                item.ordinal = number;
            }
            return item;
        }
        case BlockKind::Table: {
            PdfTable table;
            // The first row fixes the column count. Shorter rows and null cells are filled with
            // empty cells below, and cells past the count are left out, so every printed row has
            // the same length.
            const std::size_t columns = block.rows.empty() ? 0 : block.rows.front().size();
            // Formula cells print their value, as the table shows it, not their source.
            const auto values = formulaValues(block);
            for (const auto& row : block.rows) {
                std::vector<PdfInlines> cells;
                for (std::size_t c = 0; c < columns; ++c) {
                    if (c >= row.size() || !row[c]) {
                        cells.emplace_back();
                    } else if (const auto value = values.find(row[c]->id); value != values.end()) {
                        cells.push_back(
                            inlinesOf(thought_editor::AttributedText::fromUtf8(value->second)));
                    } else {
                        cells.push_back(inlinesOf(row[c]->text));
                    }
                }
                table.rows.push_back(std::move(cells));
            }
            // The first cell alone decides whether the table has a header. Testing `columns` first
            // keeps front() from being called on an empty row or table.
            table.hasHeader = columns > 0 && block.rows.front().front() &&
                              block.rows.front().front()->blockType() == "tableHeader";
            return table;
        }
        case BlockKind::HorizontalRule:
            return PdfDivider{};
        default:
            return std::nullopt;
    }
}

}  // namespace

// Scheme and host are compared without regard to ASCII case, and both must be present. The strings
// belong to the GUri, so the answer is worked out before it is released.
bool isThoughtLink(const std::string& address) {
    GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (uri == nullptr) {
        return false;
    }
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    const bool yes = scheme != nullptr && host != nullptr &&
                     g_ascii_strcasecmp(scheme, "kestrova") == 0 &&
                     g_ascii_strcasecmp(host, "thought") == 0;
    g_uri_unref(uri);
    return yes;
}

// Positions are UTF-16 units, as in the editor text; each piece is converted to UTF-8 when it is
// cut out. Only empty text gives an empty result.
PdfInlines inlinesOf(const thought_editor::AttributedText& text) {
    PdfInlines out;
    if (text.empty()) {
        return out;
    }
    for (const auto& run : text.runs()) {
        // Both ends are clamped to the text, so a run reaching past it is shortened and one wholly
        // outside is skipped.
        const std::size_t start = std::min(run.start, text.length());
        const std::size_t end = std::min(run.end, text.length());
        if (end <= start) {
            continue;
        }
        PdfInline piece;
        // Attributions add up on one piece, except that a later link replaces an earlier one.
        // Kinds without a print style are ignored.
        for (const Attribution& a : run.attributions) {
            switch (a.kind) {
                case Attribution::Kind::Bold:
                    piece.bold = true;
                    break;
                case Attribution::Kind::Italics:
                    piece.italic = true;
                    break;
                case Attribution::Kind::Underline:
                    piece.underline = true;
                    break;
                case Attribution::Kind::Strikethrough:
                    piece.strikethrough = true;
                    break;
                case Attribution::Kind::Code:
                    piece.code = true;
                    break;
                case Attribution::Kind::Link:
                    piece.link = linkFor(a.value);
                    break;
                default:
                    break;
            }
        }
        // A formula's place holds U+FFFC: the run carries the TeX, typeset on the page (or its
        // source printed where the typesetter cannot lay it out).
        std::size_t from = start;
        // Emits the text from `from` up to `to` in the run's style. An empty stretch emits
        // nothing, so a formula at the start of a run, or two side by side, leaves no blank
        // pieces. `from` is captured by reference and must be moved past each formula.
        const auto flush = [&](std::size_t to) {
            if (to > from) {
                PdfInline part = piece;
                part.text = kestrova::text::fromUtf16(
                    std::u16string_view(text.text).substr(from, to - from));
                out.push_back(std::move(part));
            }
        };
        // With a formula at 1 in a run of 0 to 3, this emits unit 0 as text, then the formula,
        // sets `from` to 2, and the last flush emits unit 2. Placeholders of other kinds stay
        // within the surrounding text.
        for (auto it = text.placeholders.lower_bound(start);
             it != text.placeholders.end() && it->first < end; ++it) {
            const auto* math = std::get_if<thought_editor::MathPlaceholder>(&it->second);
            if (math == nullptr) {
                continue;
            }
            flush(it->first);
            PdfInline formula = piece;
            formula.text = thought_editor::mathMarkdown(*math);
            formula.italic = true;
            formula.math = PdfMath{math->tex, math->isDisplay};
            out.push_back(std::move(formula));
            from = it->first + 1;
        }
        flush(end);
    }
    // When no run covers any text, the whole text goes out as one unstyled piece instead of being
    // lost.
    if (out.empty()) {
        out.push_back({text.toUtf8()});
    }
    return out;
}

PdfDocModel buildPdfDocModel(DateTime createdAt, const thought_editor::Document& document,
                             const ImageBytesByAsset& images, std::vector<PdfSourceEntry> sources,
                             const std::string& title) {
    PdfDocModel model;
    const std::string trimmed(text::trim(title));
    model.title = trimmed.empty() ? "Untitled" : trimmed;
    model.createdAt = createdAt;
    model.sources = std::move(sources);
    Counters counters;
    for (const auto& block : document.blocks()) {
        // Any other block, a bullet or one that is then dropped included, ends the numbering at
        // all levels: two ordered items, a paragraph and another ordered item print 1, 2, 1.
        const bool orderedItem = block->kind == BlockKind::ListItem && block->ordered;
        if (!orderedItem && !counters.empty()) {
            counters.clear();
        }
        if (auto mapped = blockFor(*block, images, counters)) {
            model.blocks.push_back(std::move(*mapped));
        }
    }
    return model;
}

std::string pdfSourceTitle(const std::optional<std::string>& title,
                           const std::optional<std::string>& preview,
                           const std::optional<std::string>& plainBody) {
    // A title or preview of blanks alone counts as absent, and the one chosen is returned trimmed.
    for (const auto* value : {&title, &preview}) {
        if (*value && !text::trim(**value).empty()) {
            return std::string(text::trim(**value));
        }
    }
    const std::string body = plainBody ? std::string(text::trim(*plainBody)) : std::string();
    if (body.empty()) {
        return "Untitled source";
    }
    const std::u16string units = kestrova::text::toUtf16(body);
    // Length is measured in UTF-16 units after trimming; a body of exactly 80 is returned whole,
    // without the ellipsis.
    if (units.size() <= 80) {
        return body;
    }
    // A cut between the halves of a surrogate pair would print a replacement sign.
    const std::size_t cut = units[79] >= 0xD800 && units[79] <= 0xDBFF ? 79 : 80;
    return kestrova::text::fromUtf16(std::u16string_view(units).substr(0, cut)) + "…";
}

}  // namespace kestrova::pdf
