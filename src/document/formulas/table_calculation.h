#pragma once
// Ties formula engines to the tables of one open note: a session keeps the engine of one table
// with the cell-id grid and node it last saw, and the controller keeps exactly one session per
// table identity across document changes. Used on the editor's thread only.

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document/editor.h"
#include "document/formulas/table_model.h"

namespace kestrova::formulas {

class TableCalculationSession {
  public:
    // Builds the engine from the table (which computes every cell at once).
    explicit TableCalculationSession(BlockPtr table, FormulaLimits limits = kDefaultFormulaLimits);

    // Brings the engine in line with a newer node of the same table: a reload when the shape
    // or the cell ids changed, else an update of the cells whose text or formula differ.
    // Nothing when no value was recomputed. The session is unchanged when this throws.
    std::optional<TableFormulaUpdate> sync(const BlockPtr& table);

    const TableFormulaEngine& engine() const { return engine_; }
    const std::string& identity() const { return engine_.tableId(); }
    long long revision() const { return engine_.revision(); }
    const std::vector<std::vector<std::string>>& cellIds() const { return cellIds_; }
    const BlockPtr& node() const { return node_; }

  private:
    TableFormulaEngine engine_;
    std::vector<std::vector<std::string>> cellIds_;
    BlockPtr node_;
};

class TableCalculationController {
  public:
    explicit TableCalculationController(FormulaLimits limits = kDefaultFormulaLimits)
        : limits_(limits) {}

    // Given every table block of the document in document order: creates, updates and drops
    // sessions so there is one per table; answers the update of each table whose values were
    // computed in this call, by identity.
    std::map<std::string, TableFormulaUpdate> syncDocument(const std::vector<BlockPtr>& tables);
    // Every table block of the document, in order.
    std::map<std::string, TableFormulaUpdate> syncDocument(
        const thought_editor::Document& document);
    // The same after an edit, told its events: nothing to do when the document held no table at
    // the last sync and none came in (a paste of 200 000 lines read every block's kind for it).
    std::map<std::string, TableFormulaUpdate> syncAfterEdit(
        const thought_editor::Document& document,
        const std::vector<thought_editor::ChangeEvent>& events,
        std::span<const thought_editor::InsertedRun> runs);

    TableCalculationSession* sessionFor(const std::string& identity);
    void clear();
    // Identities in the order their tables first appeared.
    std::vector<std::string> identities() const;

  private:
    FormulaLimits limits_;
    std::vector<std::pair<std::string, std::unique_ptr<TableCalculationSession>>> sessions_;
};

}  // namespace kestrova::formulas
