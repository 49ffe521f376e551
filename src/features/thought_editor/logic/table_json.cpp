// Table blocks in body JSON: the "table" object with its kept payload keys, cells with their
// markdown text, inline runs and formulas, and the repair of legacy cell texts.
#include <algorithm>

#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/thought_editor/logic/body_json.h"
#include "features/thought_editor/logic/conversions.h"
#include "features/thought_editor/logic/markdown_inline.h"

namespace kestrova::thought_editor {

namespace {

using json = nlohmann::ordered_json;

// Metadata keys for what the JSON holds but a block has no field for. The reading functions fill
// them and the writing functions take them up again, so both sides must use the same names.
constexpr const char* kTableIdentity = "kestrova.tableIdentity";
constexpr const char* kTablePayload = "kestrova.tablePayload";
constexpr const char* kCellPayload = "kestrova.tableCellPayload";
constexpr const char* kCellFormula = "kestrova.tableFormula";

// The length test comes first: it makes t[6] a valid index and keeps names such as "header10" out.
bool isCellBlockType(const std::string& t) {
    return t == "paragraph" || t == "tableHeader" || t == "blockquote" || t == "code" ||
           (t.size() == 7 && t.starts_with("header") && t[6] >= '1' && t[6] <= '6');
}

// Tries the trimmed stored id, then the fallback, then new ids until one is unused. The id it
// returns has been added to `used`, so reading order decides who keeps a duplicate: of two cells
// stored as "a", the first keeps it and the second gets another.
std::string uniqueId(const json* stored, std::set<std::string>& used, const std::string& fallback) {
    if (stored && stored->is_string()) {
        std::string t(text::trim(stored->get_ref<const std::string&>()));
        if (!t.empty() && used.insert(t).second) {
            return t;
        }
    }
    if (!fallback.empty() && used.insert(fallback).second) {
        return fallback;
    }
    while (true) {
        std::string id = newNodeId();
        if (used.insert(id).second) {
            return id;
        }
    }
}

// Escapes formula characters that have a markdown meaning, such as the * in =A1*B2. readCell
// compares stored text with this same form, so a change here affects how saved cells are read.
std::string escapedFormula(const std::string& source) {
    return escapeMarkdownChars(source, "\\*_[]`<>");
}

std::optional<std::string> formulaOf(const Block& cell) {
    auto it = cell.metadata.find(kCellFormula);
    if (it != cell.metadata.end() && it->is_string() &&
        !it->get_ref<const std::string&>().empty()) {
        return it->get<std::string>();
    }
    return std::nullopt;
}

// Gives the version to write. Absent, unreadable and older versions become 2, while a newer one is
// kept, so 1 is saved as 2 and 3 stays 3. The cap keeps the value within int.
int tableVersion(const Block& table) {
    auto p = table.metadata.find(kTablePayload);
    if (p != table.metadata.end() && p->is_object()) {
        auto v = p->find("version");
        if (v != p->end() && v->is_number_integer() && v->get<long long>() > 2) {
            return static_cast<int>(std::min<long long>(v->get<long long>(), 1 << 30));
        }
    }
    return 2;
}

// Starts from the kept payload and then sets the known keys over it, so that unknown keys survive
// a save and can't replace current values.
json cellToJson(const Block& cell, int version) {
    json c = json::object();
    auto p = cell.metadata.find(kCellPayload);
    if (p != cell.metadata.end() && p->is_object()) {
        c = *p;
    }
    c["id"] = cell.id;
    const auto formula = formulaOf(cell);
    c["text"] = formula ? escapedFormula(*formula) : inlineMarkdown(cell.text);
    // In tables newer than version 2, readCell leaves "inline" and "formula" in the payload. They
    // have been copied above as they were read, and writing them here would overwrite them.
    if (version == 2) {
        c["inline"] = encodeCellInline(cell.text);
    }
    if (formula && version == 2) {
        c["formula"] = json{{"source", *formula}};
    }
    auto align = cell.metadata.find("textAlign");
    if (align != cell.metadata.end() && align->is_string() &&
        (*align == "left" || *align == "center" || *align == "right")) {
        c["align"] = *align;
    }
    const std::string type = cell.blockType();
    // A type outside the known set isn't written; on the next read the cell then gets the default
    // for its row.
    if (isCellBlockType(type)) {
        c["blockType"] = type;
    }
    return c;
}

// Rebuilds a cell from its id, text, inline runs and formula. The text field has the last word:
// runs and formula are kept just as far as they agree with it, so a cell whose text was changed on
// its own shows the new text.
BlockPtr readCell(const json& raw, std::size_t row, int version, std::set<std::string>& usedIds) {
    // A bare string becomes an object with a text key, so the code below deals with one shape.
    const json cell = raw.is_string() ? json{{"text", raw}} : raw;
    auto b = std::make_shared<Block>();
    b->kind = BlockKind::Paragraph;
    // With no fallback, a missing or already used id is replaced by a new one.
    b->id = uniqueId(cell.contains("id") ? &cell["id"] : nullptr, usedIds, "");
    const json* textField = cell.contains("text") ? &cell["text"] : nullptr;
    std::optional<std::string> formula;
    if (version == 2 && cell.contains("formula") && cell["formula"].is_object()) {
        auto s = cell["formula"].find("source");
        if (s != cell["formula"].end() && s->is_string() &&
            s->get_ref<const std::string&>().starts_with("=")) {
            formula = s->get<std::string>();
        }
    }
    std::optional<AttributedText> styled;
    if (version == 2 && cell.contains("inline")) {
        styled = decodeCellInline(cell["inline"]);
    }
    if (styled && textField) {
        // Settled before the comparison below, because the formula decides which written form is
        // expected: the escaped source or the inline markdown.
        if (formula && *formula != styled->toUtf8()) {
            formula.reset();
        }
        // Repeats what cellToJson would have written for these runs. If the text field says "new"
        // while the runs still say "old", the two differ, the runs are dropped and "new" is parsed
        // as markdown.
        const std::string written = formula ? escapedFormula(*formula) : inlineMarkdown(*styled);
        if (!textField->is_string() || written != textField->get_ref<const std::string&>()) {
            styled.reset();
        }
    }
    // Runs that passed the check come first, then the markdown text; the formula source serves as
    // text when there is neither.
    if (styled) {
        b->text = std::move(*styled);
    } else if (textField && textField->is_string()) {
        b->text = parseInlineMarkdown(textField->get_ref<const std::string&>());
    } else if (formula) {
        b->text = AttributedText::fromUtf8(*formula);
    }
    // The formula is kept when the final text is its source. A cell with text "12" and source
    // "=A1" becomes a plain cell showing 12.
    if (formula && b->text.toUtf8() == *formula) {
        b->metadata[kCellFormula] = *formula;
    }
    if (auto a = cell.find("align");
        a != cell.end() && a->is_string() && (*a == "left" || *a == "center" || *a == "right")) {
        b->metadata["textAlign"] = *a;
    }
    std::string type;
    if (auto t = cell.find("blockType"); t != cell.end() && t->is_string()) {
        type = t->get<std::string>();
    }
    b->metadata["blockType"] = isCellBlockType(type) ? type
                               : row == 0            ? "tableHeader"
                                                     : "paragraph";
    json payload = json::object();
    // Keeps keys this code doesn't interpret, so cellToJson can write them back. "formula" and
    // "inline" belong to them in versions above 2, as the code above reads neither there.
    for (auto it = cell.begin(); it != cell.end(); ++it) {
        const auto& k = it.key();
        if (k == "id" || k == "text" || k == "align" || k == "blockType" ||
            (version <= 2 && (k == "formula" || k == "inline"))) {
            continue;
        }
        payload[k] = it.value();
    }
    if (!payload.empty()) {
        b->metadata[kCellPayload] = std::move(payload);
    }
    return b;
}

}  // namespace

// Writes one insert op per run, in the shape decodeCellInline reads. Run bounds count UTF-16
// units, so the text is cut before it is converted to UTF-8.
json encodeCellInline(const AttributedText& t) {
    json ops = json::array();
    for (const auto& run : t.runs()) {
        json op = json::object();
        op["insert"] = text::fromUtf16(t.text.substr(run.start, run.end - run.start));
        auto attrs = inlineAttributesJson(run.attributions);
        if (!attrs.empty()) {
            op["attributes"] = std::move(attrs);
        }
        ops.push_back(std::move(op));
    }
    return ops;
}

// One malformed op makes the whole result none, so readCell falls back to the text field instead
// of showing part of a cell. An empty array is valid and gives empty text.
std::optional<AttributedText> decodeCellInline(const json& ops) {
    if (!ops.is_array()) {
        return std::nullopt;
    }
    AttributedText out;
    for (const auto& op : ops) {
        if (!op.is_object() || !op.contains("insert") || !op["insert"].is_string()) {
            return std::nullopt;
        }
        std::vector<Attribution> attrs;
        if (op.contains("attributes")) {
            if (!op["attributes"].is_object()) {
                return std::nullopt;
            }
            attrs = inlineAttributesFromJson(op["attributes"]);
        }
        out.appendPlain(text::toUtf16(op["insert"].get_ref<const std::string&>()), attrs);
    }
    return out;
}

// Copies the kept payload first and sets version, id and rows over it, so unknown table keys
// survive and the known ones are current.
json tableToJson(const Block& table) {
    json t = json::object();
    auto p = table.metadata.find(kTablePayload);
    if (p != table.metadata.end() && p->is_object()) {
        t = *p;
    }
    const int version = tableVersion(table);
    t["version"] = version;
    auto identity = table.metadata.find(kTableIdentity);
    // The stored identity can differ from the block's id; a missing or blank one falls back to the
    // block's id.
    t["id"] = identity != table.metadata.end() && identity->is_string() &&
                      !text::trim(identity->get_ref<const std::string&>()).empty()
                  ? identity->get<std::string>()
                  : table.id;
    json rows = json::array();
    // The first row sets the width. With three cells there, a row of two gets an empty paragraph
    // cell added and a row of four loses its last, because tableFromJson refuses rows of unequal
    // length.
    const std::size_t width = table.rows.empty() ? 0 : table.rows[0].size();
    for (const auto& row : table.rows) {
        json r = json::array();
        for (std::size_t c = 0; c < width; ++c) {
            r.push_back(c < row.size() ? cellToJson(*row[c], version)
                                       : cellToJson(*makeParagraph(AttributedText()), version));
        }
        rows.push_back(std::move(r));
    }
    t["rows"] = std::move(rows);
    return t;
}

// Reads a table, or returns null unless it is a non-empty rectangle of string or object cells. The
// shape is checked in full before the first id is claimed, so a refused table leaves `used`
// unchanged.
BlockPtr tableFromJson(const json& table, const std::string& nodeId, TableIdSets& used) {
    if (!table.is_object()) {
        return nullptr;
    }
    auto rows = table.find("rows");
    if (rows == table.end() || !rows->is_array() || rows->empty()) {
        return nullptr;
    }
    std::size_t width = 0;
    for (const auto& row : *rows) {
        // A width of 0 means that no row has been seen yet; it can't stand for an empty row, since
        // those are refused first.
        if (!row.is_array() || row.empty() || (width && row.size() != width)) {
            return nullptr;
        }
        width = row.size();
        for (const auto& cell : row) {
            if (!cell.is_string() && !cell.is_object()) {
                return nullptr;
            }
        }
    }
    int version = 0;  // legacy when absent
    if (auto v = table.find("version"); v != table.end() && v->is_number_integer()) {
        // The clamp brings very large and very small numbers into int range before the cast.
        version = static_cast<int>(std::clamp<long long>(v->get<long long>(), -1, 1 << 30));
    }
    auto b = std::make_shared<Block>();
    b->kind = BlockKind::Table;
    b->id = nodeId;
    const json* storedId = table.contains("id") ? &table["id"] : nullptr;
    // The block takes the caller's id, while the table's own stored id goes into the metadata for
    // tableToJson to write back.
    b->metadata[kTableIdentity] = uniqueId(storedId, used.tableIds, nodeId);
    json payload = json::object();
    for (auto it = table.begin(); it != table.end(); ++it) {
        // The version goes into the payload with the other keys, and tableVersion later reads it
        // from there.
        if (it.key() != "id" && it.key() != "rows") {
            payload[it.key()] = it.value();
        }
    }
    b->metadata[kTablePayload] = std::move(payload);
    std::size_t r = 0;
    for (const auto& row : *rows) {
        std::vector<BlockPtr> cells;
        for (const auto& cell : row) {
            cells.push_back(readCell(cell, r, version, used.cellIds));
        }
        b->rows.push_back(std::move(cells));
        ++r;
    }
    return b;
}

// Makes a table with the same id and metadata but other rows. The cells passed in must not be
// null. They are copied before their type is set, because the pointers may be shared with the old
// table.
BlockPtr copyTableWithRows(const Block& table, std::vector<std::vector<BlockPtr>> rows) {
    auto b = std::make_shared<Block>(table);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (auto& cell : rows[r]) {
            auto c = std::make_shared<Block>(*cell);
            const std::string type = c->blockType();
            // A valid type is kept and just a missing or unknown one gets the row's default, so a
            // tableHeader cell moved down from row 0 stays a tableHeader.
            c->metadata["blockType"] = isCellBlockType(type) ? type
                                       : r == 0              ? "tableHeader"
                                                             : "paragraph";
            cell = c;
        }
    }
    b->rows = std::move(rows);
    return b;
}

// Copies a table under new ids for the block and its cells. The identity is erased so that
// tableToJson falls back to the new block id; otherwise both tables would be saved with the same
// one. The original keeps its cells, as the copy has its own row lists.
BlockPtr copyTableWithFreshIds(const Block& table) {
    auto b = std::make_shared<Block>(table);
    b->id = newNodeId();
    b->metadata.erase(kTableIdentity);
    for (auto& row : b->rows) {
        for (auto& cell : row) {
            cell = withId(*cell, newNodeId());
        }
    }
    return b;
}

// Compares the document with the plain text expected for it and puts back stored cell texts that
// were changed by being parsed as markdown. A stored "*x*" reads as an italic x, but if the
// expected text has "*x*" at that place, the literal characters return. The result stands if the
// whole document then matches; otherwise the document stays as it was.
void repairTableCellsFromJson(Document& document, const json& decoded,
                              const std::optional<std::string>& expectedPlaintext) {
    if (!expectedPlaintext || expectedPlaintext->empty()) {
        return;
    }
    const std::string expected(text::trimRight(*expectedPlaintext));
    const std::string current = documentToPlaintext(document);
    if (expected == current) {
        return;
    }
    // Keeps empty fields, so blank cells still count: "a\t\tb" gives three parts and an empty
    // string gives one.
    auto split = [](const std::string& s, char sep) {
        std::vector<std::string> out;
        std::size_t from = 0;
        while (true) {
            auto p = s.find(sep, from);
            out.push_back(s.substr(from, p == std::string::npos ? p : p - from));
            if (p == std::string::npos) {
                return out;
            }
            from = p + 1;
        }
    };
    const auto expectedLines = split(expected, '\n');
    // Rows are found by line number alone, so with a different number of lines nothing can be
    // matched up.
    if (expectedLines.size() != split(current, '\n').size()) {
        return;
    }
    // The ops may be the top-level array or sit under "ops" in an object.
    const json* ops = decoded.is_array()                               ? &decoded
                      : decoded.is_object() && decoded.contains("ops") ? &decoded["ops"]
                                                                       : nullptr;
    if (!ops || !ops->is_array()) {
        return;
    }
    // Points into `decoded`, which must stay unchanged while these are in use.
    std::vector<const json*> stored;
    for (const auto& op : *ops) {
        if (op.is_object() && op.contains("insert") && op["insert"].is_object() &&
            op["insert"].contains("table") && op["insert"]["table"].is_object()) {
            stored.push_back(&op["insert"]["table"]);
        }
    }
    std::size_t tables = 0;
    for (const auto& b : document.blocks()) {
        tables += b->kind == BlockKind::Table;
    }
    // Stored tables and table blocks are paired by order, which makes sense just when their
    // numbers agree.
    if (tables != stored.size()) {
        return;
    }
    // Kept for the way back at the end. The loop replaces changed tables and cells with copies
    // instead of editing them, so blocks shared with this copy stay intact.
    const Document original = document;
    std::size_t line = 0;
    std::size_t n = 0;
    for (auto& block : document.mutableBlocks()) {
        const std::string plain = blockPlainText(*block);
        const std::size_t lines = split(plain, '\n').size();
        if (block->kind == BlockKind::Table) {
            // Advances for a table that is then skipped too, or the following tables would be
            // paired with the wrong JSON.
            const json& t = *stored[n++];
            auto v = t.find("version");
            const bool legacy = v == t.end() || (v->is_number_integer() && *v == 2);
            auto rows = t.find("rows");
            // Requires one line of plain text per row; a cell containing a line break makes the
            // counts differ and the table is left alone.
            if (legacy && rows != t.end() && rows->is_array() &&
                rows->size() == block->rows.size() && lines == block->rows.size()) {
                auto newRows = block->rows;
                bool changed = false;
                for (std::size_t j = 0; j < newRows.size() && line + j < expectedLines.size();
                     ++j) {
                    const auto fields = split(expectedLines[line + j], '\t');
                    const json& storedRow = (*rows)[j];
                    // A row whose tab-separated fields don't match its cells one to one is
                    // skipped, and the other rows are still tried.
                    if (newRows[j].size() != fields.size() || !storedRow.is_array() ||
                        storedRow.size() != fields.size()) {
                        continue;
                    }
                    for (std::size_t c = 0; c < fields.size(); ++c) {
                        const json& sc = storedRow[c];
                        const json* st = sc.is_string()                          ? &sc
                                         : sc.is_object() && sc.contains("text") ? &sc["text"]
                                                                                 : nullptr;
                        if (!st || !st->is_string()) {
                            continue;
                        }
                        const auto& s = st->get_ref<const std::string&>();
                        // The stored string must be exactly the expected field. One with a tab or
                        // line break can't be, since those characters separate fields and rows.
                        if (s.find_first_of("\n\t") != std::string::npos || s != fields[c]) {
                            continue;
                        }
                        // A cell that already reads correctly is left untouched and so keeps its
                        // styling.
                        if (newRows[j][c]->text.toUtf8() != s) {
                            newRows[j][c] = withText(*newRows[j][c], AttributedText::fromUtf8(s));
                            changed = true;
                        }
                    }
                }
                if (changed) {
                    block = copyTableWithRows(*block, std::move(newRows));
                }
            }
        }
        // Advances for blocks of every kind, an empty one counting as one line, so that `line` is
        // the first expected line of the next block.
        line += lines;
    }
    // A partial repair isn't kept: if any difference remains, the earlier document returns with
    // its styling.
    if (documentToPlaintext(document) != expected) {
        document = original;
    }
}

}  // namespace kestrova::thought_editor
