// The PDF export's formulas typeset with the TeX layout the note editor draws math with, at the
// same display scale, so a printed note shows the formulas as the editor does.
#pragma once

#include "features/thought_editor/export/pdf_math.h"

namespace kestrova::pdf {

PdfMathTypesetter texPdfMathTypesetter();

}  // namespace kestrova::pdf
