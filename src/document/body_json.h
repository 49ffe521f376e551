// Body JSON: the authoritative stored form of a note body, {"ops": [...]} of insert operations
// (text runs with inline attributes, a "\n" carrying each text block's attributes, one embed
// object per non-text block). Key order inside written objects is part of the format.
#pragma once

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "document/document.h"

namespace kestrova::thought_editor {

// A block no writer knows how to store.
class SerializationError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Throws SerializationError for a block kind that cannot be stored.
std::string documentToJson(const Document& document);
nlohmann::ordered_json documentToOps(const Document& document);
// The ops one block writes, each as documentToJson writes it, joined by commas ("" when it
// writes none): the body JSON is {"ops":[ + the pieces of the written blocks, joined by commas,
// + ]}.
std::string blockOpsText(const Block& block);
// The last block when it is an empty paragraph after others: the body JSON leaves it out.
bool isUnwrittenTrailingBlock(const Document& document, std::size_t index);

// Never fails: undecodable or malformed input gives one empty paragraph.
Document documentFromJson(std::optional<std::string_view> json,
                          const std::optional<std::string>& expectedPlaintext = std::nullopt);
// May throw for a value of the wrong shape ("ops" not a list).
Document documentFromDeltaJson(const nlohmann::ordered_json& decoded,
                               const std::optional<std::string>& expectedPlaintext);

// False when arrays and objects nest deeper than readers handle safely (512 levels); such text
// counts as undecodable.
bool jsonNestingWithinLimit(std::string_view json);

// --- tables (table_json.cpp) ---

// Identifiers already used while reading one body: duplicates get fresh ones.
struct TableIdSets {
    std::set<std::string> tableIds;
    std::set<std::string> cellIds;
};
// The "table" object of a table block.
nlohmann::ordered_json tableToJson(const Block& table);
// Reads a {"table": ...} value; nullptr when it is not a usable table.
BlockPtr tableFromJson(const nlohmann::ordered_json& table, const std::string& nodeId,
                       TableIdSets& used);
// Cell text as inline ops, and back (nullopt when the value is not such a list).
nlohmann::ordered_json encodeCellInline(const AttributedText& text);
std::optional<AttributedText> decodeCellInline(const nlohmann::ordered_json& ops);
// Restores legacy table cell texts from the stored plain text where that makes it match.
void repairTableCellsFromJson(Document& document, const nlohmann::ordered_json& decoded,
                              const std::optional<std::string>& expectedPlaintext);
// The table's cells re-typed: "tableHeader" in row 0 and "paragraph" elsewhere unless the
// cell names one of the cell block types.
BlockPtr copyTableWithRows(const Block& table, std::vector<std::vector<BlockPtr>> rows);
// A copy with a new node id, new cell ids and no table identity (pasting a copy).
BlockPtr copyTableWithFreshIds(const Block& table);

// Inline attributes of a run, as written on a text insert.
nlohmann::ordered_json inlineAttributesJson(const std::vector<Attribution>& attributions);
std::vector<Attribution> inlineAttributesFromJson(const nlohmann::ordered_json& attributes);

}  // namespace kestrova::thought_editor
