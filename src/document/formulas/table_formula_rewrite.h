#pragma once
// Keeps a table's formulas pointing at the same cells when rows or columns are inserted,
// deleted or moved: every formula cell of the changed rows gets its references rewritten, with
// the formatting of the formula text carried over.

#include <vector>

#include "document/formulas/formula_reference_transform.h"
#include "document/formulas/table_model.h"

namespace kestrova::formulas {

// `rows` are the table's rows after the change; `change` maps positions before it to after it.
// Throws FormulaReferenceTransformException (and changes nothing) when a formula cannot follow.
BlockPtr tableWithFormulasTransformed(const Block& table, TableRows rows,
                                      const FormulaTableTransform& change);

// The styled text with the edits (offsets into the text before them) applied; only the part of
// each edit that really differs is replaced, so formatting around and inside it survives.
AttributedText applyFormulaSourceEdits(const AttributedText& text,
                                       const std::vector<FormulaSourceEdit>& edits);

}  // namespace kestrova::formulas
