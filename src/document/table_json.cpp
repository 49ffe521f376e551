// Table blocks in body JSON: the "table" object with its kept payload keys, cells with their
// markdown text, inline runs and formulas, and the repair of legacy cell texts.
#include <algorithm>

#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "document/block_queries.h"
#include "document/body_json.h"
#include "document/conversions.h"
#include "document/formulas/table_model.h"
#include "document/markdown_inline.h"

namespace kestrova::thought_editor {

namespace {

using json = nlohmann::ordered_json;

// Tries the trimmed stored id, then the fallback, then new ids, and records the one it returns in
// `used`. If two cells are stored as "a", the first keeps it and the second, having an empty
// fallback, gets a new id.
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

using formulas::TableCellFormula;

// How a stored table's cells are read: version 2 is read in full; a newer version is shown
// from its cell texts with every field kept, so a save never drops what a newer writer
// stored; anything else (no version, 1) is read from the texts alone and its "inline" and
// "formula" entries are dropped: written back as version 2 they would turn a cell showing
// "=1+1" into a live formula on the next read.
struct CellReading {
    // readRich lets the "inline" and "formula" entries shape the cell; keepNewerFields carries
    // them along unread for the next save. At most one of the two is set.
    bool readRich = false;
    bool keepNewerFields = false;
};

CellReading cellReadingOf(const json& table) {
    auto v = table.find("version");
    if (v == table.end() || !v->is_number()) {
        return {};
    }
    if (v->is_number_integer()) {
        // The signed and unsigned cases are kept apart so that a huge unsigned number is not read
        // as negative. Version 1 gives false and false, 2 gives readRich, 3 gives keepNewerFields.
        const bool newer =
            v->is_number_unsigned() ? v->get<unsigned long long>() > 2 : v->get<long long>() > 2;
        return {!newer && v->get<long long>() == 2, newer};
    }
    return {v->get<double>() == 2.0, false};
}

// Starts from the payload kept by readCell and writes the known fields over it, so unknown keys
// survive and current values win.
json cellToJson(const Block& cell, int version) {
    json c = json::object();
    auto p = cell.metadata.find(formulas::kCellPayloadKey);
    if (p != cell.metadata.end() && p->is_object()) {
        c = *p;
    }
    c["id"] = cell.id;
    const auto formula = formulas::tableCellFormulaOf(cell);
    c["text"] = formulas::tableCellMarkdownText(cell.text, formula);
    // For another version "inline" is not written here, so an entry kept in the payload goes back
    // as it was read.
    if (version == formulas::kTablePayloadVersion) {
        c["inline"] = encodeCellInline(cell.text);
    }
    if (formula) {
        c["formula"] = json{{"source", formula->source}};
    } else if (version == formulas::kTablePayloadVersion) {
        // Only a formula cell of a version-2 table carries a formula; a newer table's kept
        // entry goes back unchanged.
        c.erase("formula");
    }
    auto align = cell.metadata.find("textAlign");
    if (align == cell.metadata.end() || !align->is_string()) {
        c["align"] = "left";
    } else if (*align == "left" || *align == "center" || *align == "right") {
        c["align"] = *align;
    }
    if (auto type = blockAttributionName(cell.blockType())) {
        c["blockType"] = *type;
    }
    return c;
}

BlockPtr readCell(const json& raw, std::size_t row, CellReading reading,
                  std::set<std::string>& usedIds) {
    // A bare string cell is treated as an object with only "text", so the rest has one shape to
    // read. Having no id, it gets a new one.
    const json cell = raw.is_string() ? json{{"text", raw}} : raw;
    auto b = std::make_shared<Block>();
    b->kind = BlockKind::Paragraph;
    b->id = uniqueId(cell.contains("id") ? &cell["id"] : nullptr, usedIds, "");
    const json* textField = cell.contains("text") ? &cell["text"] : nullptr;
    std::optional<std::string> source;
    if (auto f = cell.find("formula"); f != cell.end() && f->is_object()) {
        if (auto s = f->find("source"); s != f->end() && s->is_string()) {
            source = s->get<std::string>();
        }
    }
    // A formula counts only in a table that is read in full, and only when its source begins with
    // "=".
    const bool wantsFormula = reading.readRich && source && source->starts_with("=");
    std::optional<AttributedText> styled;
    if (reading.readRich && cell.contains("inline")) {
        styled = decodeCellInline(cell["inline"]);
    }
    if (styled && textField) {
        std::optional<TableCellFormula> comparison;
        // cellToJson makes "text" with the formula taken into account, so the comparison has to do
        // the same. Otherwise an unchanged formula cell could look as if it no longer matched.
        if (wantsFormula && *source == styled->toUtf8()) {
            comparison = TableCellFormula{*source};
        }
        // The "text" entry wins over inline runs that no longer match it.
        if (!textField->is_string() || formulas::tableCellMarkdownText(*styled, comparison) !=
                                           textField->get_ref<const std::string&>()) {
            styled.reset();
        }
    }
    // Inline runs come first, then "text" read as markdown, then the formula's source for a cell
    // without usable text. Runs without a "text" entry are taken as they are.
    if (styled) {
        b->text = std::move(*styled);
    } else if (textField && textField->is_string()) {
        b->text = parseInlineMarkdown(textField->get_ref<const std::string&>());
    } else if (wantsFormula) {
        b->text = AttributedText::fromUtf8(*source);
    }
    // The formula stays live only while the cell still shows its source. With source "=A1" and a
    // "text" of "5", the runs are dropped above, the cell reads "5", and no formula is set.
    if (wantsFormula && b->text.toUtf8() == *source) {
        b->metadata[formulas::kCellFormulaKey] = *source;
    }
    if (auto a = cell.find("align");
        a != cell.end() && a->is_string() && (*a == "left" || *a == "center" || *a == "right")) {
        b->metadata["textAlign"] = *a;
    }
    std::optional<std::string> type;
    if (auto t = cell.find("blockType"); t != cell.end() && t->is_string()) {
        type = blockAttributionName(t->get_ref<const std::string&>());
    }
    // Without a known type the position decides: cells of row 0 become headers, those below become
    // paragraphs.
    b->metadata["blockType"] = type ? *type : row == 0 ? "tableHeader" : "paragraph";
    json payload = json::object();
    for (auto it = cell.begin(); it != cell.end(); ++it) {
        const auto& k = it.key();
        // The skipped keys are held in the block itself and written anew by cellToJson. Everything
        // else is kept, and for a newer version "formula" and "inline" as well.
        if (k == "id" || k == "text" || k == "align" || k == "blockType" ||
            (!reading.keepNewerFields && (k == "formula" || k == "inline"))) {
            continue;
        }
        payload[k] = it.value();
    }
    if (!payload.empty()) {
        b->metadata[formulas::kCellPayloadKey] = std::move(payload);
    }
    return b;
}

}  // namespace

// Writes one op for each run of equal attributions. Run bounds index the UTF-16 text, so each
// piece is cut out before it is converted to UTF-8.
json encodeCellInline(const AttributedText& text) {
    const AttributedText t = text.storedForm();
    json ops = json::array();
    for (const auto& run : t.runs()) {
        json op = json::object();
        op["insert"] = text::fromUtf16(t.text.substr(run.start, run.end - run.start));
        // Written even when empty: readers of the stored form expect the key on every run.
        op["attributes"] = inlineAttributesJson(run.attributions);
        ops.push_back(std::move(op));
    }
    return ops;
}

// All or nothing: one malformed op rejects the whole list, and readCell then falls back to "text".
// An empty array is valid and gives empty text; missing or null attributes mean plain text.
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
        if (op.contains("attributes") && !op["attributes"].is_null()) {
            if (!op["attributes"].is_object()) {
                return std::nullopt;
            }
            try {
                attrs = inlineAttributesFromJson(op["attributes"]);
            } catch (const json::exception&) {
                // A value of an unexpected type: the cell falls back to its "text".
                return std::nullopt;
            }
        }
        out.appendPlain(text::toUtf16(op["insert"].get_ref<const std::string&>()), attrs);
    }
    return out;
}

json tableToJson(const Block& table) {
    json t = json::object();
    auto p = table.metadata.find(formulas::kTablePayloadKey);
    if (p != table.metadata.end() && p->is_object()) {
        t = *p;
    }
    const int version = formulas::tablePayloadVersion(table);
    t["version"] = version;
    t["id"] = formulas::tableIdentity(table);
    json rows = json::array();
    // The first row sets the width for all rows, because tableFromJson refuses uneven ones. With
    // width 3, a row of two cells is filled up with one empty cell.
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

// Returns nullptr for a table without rows, with uneven or empty rows, or with a cell that is
// neither string nor object. These checks come before any id is recorded, so a refused table uses
// up none.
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
        // Width 0 means no row has been seen yet. Empty rows are refused, so it is at least 1 from
        // the second row on.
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
    const CellReading reading = cellReadingOf(table);
    auto b = std::make_shared<Block>();
    b->kind = BlockKind::Table;
    b->id = nodeId;
    const json* storedId = table.contains("id") ? &table["id"] : nullptr;
    // The sets belong to the caller, so ids are kept apart across all tables read with the same
    // ones. A missing or repeated table id falls back to the node id.
    b->metadata[formulas::kTableIdentityKey] = uniqueId(storedId, used.tableIds, nodeId);
    json payload = json::object();
    for (auto it = table.begin(); it != table.end(); ++it) {
        // "version" stays in the payload together with the unknown keys; only what the block holds
        // elsewhere is left out.
        if (it.key() != "id" && it.key() != "rows") {
            payload[it.key()] = it.value();
        }
    }
    b->metadata[formulas::kTablePayloadKey] = std::move(payload);
    std::size_t r = 0;
    for (const auto& row : *rows) {
        std::vector<BlockPtr> cells;
        for (const auto& cell : row) {
            cells.push_back(readCell(cell, r, reading, used.cellIds));
        }
        b->rows.push_back(std::move(cells));
        ++r;
    }
    return b;
}

BlockPtr copyTableWithRows(const Block& table, std::vector<std::vector<BlockPtr>> rows) {
    return formulas::tableWithRows(table, std::move(rows));
}

BlockPtr copyTableWithFreshIds(const Block& table) {
    // This copies the cell pointers, so at first both tables share their cells. The loop puts a
    // new cell in each place and leaves the source's cells alone.
    auto b = std::make_shared<Block>(table);
    b->id = newNodeId();
    b->metadata.erase(formulas::kTableIdentityKey);
    for (auto& row : b->rows) {
        for (auto& cell : row) {
            cell = withId(*cell, newNodeId());
        }
    }
    return b;
}

// Compares the document's plaintext with the expected one and puts back cell texts that were read
// as markdown though meant literally. Blocks are matched to lines and tables to stored tables by
// position, so a differing count ends the repair. The result is kept only if it gives exactly the
// expected plaintext.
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
    // Keeps empty parts: "a\t\tb" gives three and an empty string gives one, so an empty block
    // still counts as a line.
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
    if (expectedLines.size() != split(current, '\n').size()) {
        return;
    }
    const json* ops = decoded.is_array()                               ? &decoded
                      : decoded.is_object() && decoded.contains("ops") ? &decoded["ops"]
                                                                       : nullptr;
    if (!ops || !ops->is_array()) {
        return;
    }
    // Points into `decoded`, in document order, so that the nth table block can be paired with the
    // nth stored table.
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
    // A stored table that was not read as a table block would shift every later pair, so unequal
    // counts stop the repair.
    if (tables != stored.size()) {
        return;
    }
    // Kept for undoing everything at the end. The loop swaps in new blocks instead of writing to
    // old ones, so this copy keeps the former content.
    const Document original = document;
    std::size_t line = 0;
    std::size_t n = 0;
    for (auto& block : document.mutableBlocks()) {
        const std::string plain = blockPlainText(*block);
        const std::size_t lines = split(plain, '\n').size();
        if (block->kind == BlockKind::Table) {
            const json& t = *stored[n++];
            auto v = t.find("version");
            const bool legacy = v == t.end() || (v->is_number_integer() && *v == 2);
            auto rows = t.find("rows");
            // Each row has to take exactly one line of plaintext, otherwise line + j would not
            // lead to row j.
            if (legacy && rows != t.end() && rows->is_array() &&
                rows->size() == block->rows.size() && lines == block->rows.size()) {
                auto newRows = block->rows;
                bool changed = false;
                for (std::size_t j = 0; j < newRows.size() && line + j < expectedLines.size();
                     ++j) {
                    const auto fields = split(expectedLines[line + j], '\t');
                    const json& storedRow = (*rows)[j];
                    // A row whose fields do not line up is passed over, and the other rows are
                    // still tried.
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
                        // The stored text must equal the expected field, which shows it was
                        // literal. A stored "*x*" that now shows "x" is put back if the field says
                        // "*x*". A tab or newline in it would have upset the splitting.
                        if (s.find_first_of("\n\t") != std::string::npos || s != fields[c]) {
                            continue;
                        }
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
        // Advances for every block, tables or not, so that `line` is the first line of the next
        // one.
        line += lines;
    }
    // One remaining difference anywhere undoes all the repairs, not just those of one table.
    if (documentToPlaintext(document) != expected) {
        document = original;
    }
}

}  // namespace kestrova::thought_editor
