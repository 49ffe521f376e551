// Lays a note's print model out on A4 pages and writes the PDF: header, blocks, sources and a
// "n / total" footer on every page, with Inter and DejaVu Sans Mono embedded.
#pragma once

#include <cstdint>
#include <vector>

#include "features/thought_editor/export/pdf_math.h"
#include "features/thought_editor/export/thought_pdf_model.h"

namespace kestrova::pdf {

// The PDF file's bytes; formulas typeset by `math` (their source printed without one). Throws
// std::runtime_error when the writer fails.
std::vector<std::uint8_t> renderThoughtPdf(const PdfDocModel& model,
                                           const PdfMathTypesetter& math = {});

}  // namespace kestrova::pdf
