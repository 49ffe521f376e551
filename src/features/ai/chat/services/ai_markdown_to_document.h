// The AI's markdown as note blocks: table cells the model wrote as "=…" arrive as formula cells
// of the editor's tables (their "*" and "_" kept as the formula's own characters), wherever a
// reply's text becomes part of a note (edit offers applied to a stored or an open note, drafts).
#pragma once

#include <string_view>

#include "document/document.h"

namespace kestrova::ai {

// Throws std::runtime_error "Could not find node with ID: <id>" when a converted table cannot be
// put back in its place.
thought_editor::Document aiMarkdownToDocument(std::string_view markdown);

// Whether any table cell of the document carries a formula (its markdown form then loses it).
bool documentHasFormulaCells(const thought_editor::Document& document);

}  // namespace kestrova::ai
