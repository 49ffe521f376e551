// Formulas in an exported PDF are typeset with the editor's TeX layout: their source is gone
// from the page text, the line grows around a display formula, and TeX the layout cannot read
// prints its source instead of vanishing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "document/document.h"
#include "features/thought_editor/export/thought_pdf_renderer.h"
#include "features/thought_editor/export/ui/pdf_math_typesetter.h"

#ifndef KESTROVA_ARTIFACT_DIR
#define KESTROVA_ARTIFACT_DIR "."
#endif

namespace kestrova::pdf {
namespace {

namespace fs = std::filesystem;
using thought_editor::AttributedText;
using thought_editor::MathPlaceholder;

// The page text poppler extracts from the PDF, which is kept as a test artefact.
std::string pageText(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    const fs::path dir = KESTROVA_ARTIFACT_DIR;
    fs::create_directories(dir);
    const fs::path file = dir / (name + ".pdf");
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    std::string out;
    FILE* pipe = ::popen(("pdftotext '" + file.string() + "' -").c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        out += buffer.data();
    }
    ::pclose(pipe);
    return out;
}

PdfDocModel noteWith(const std::vector<std::pair<std::string, bool>>& formulas) {
    AttributedText text = AttributedText::fromUtf8("Formulas: ");
    for (const auto& [tex, display] : formulas) {
        text.appendPlaceholder(MathPlaceholder{tex, display});
        text.appendPlain(u" then ");
    }
    thought_editor::Document document({thought_editor::makeParagraph(text, "paragraph")});
    return buildPdfDocModel(DateTime::now(), document, {}, {}, "Math");
}

TEST(PdfMath, FormulasAreTypesetAndUnreadableTexPrintsItsSource) {
    const auto model = noteWith({{"e^{i\\pi}+1=0", false}, {"\\frac{a}{b}", true}});
    const std::string typeset = pageText(renderThoughtPdf(model, texPdfMathTypesetter()), "math");
    EXPECT_EQ(typeset.find("\\frac"), std::string::npos) << typeset;
    EXPECT_EQ(typeset.find("\\pi"), std::string::npos) << typeset;
    EXPECT_EQ(typeset.find("$"), std::string::npos) << typeset;
    EXPECT_NE(typeset.find("Formulas:"), std::string::npos) << typeset;
    EXPECT_NE(typeset.find("then"), std::string::npos) << typeset;

    // Without a typesetter, and for TeX outside the layout's reach, the source is printed.
    const std::string plain = pageText(renderThoughtPdf(model), "math-source");
    EXPECT_NE(plain.find("\\frac{a}{b}"), std::string::npos) << plain;
    const auto unknown = noteWith({{"\\begin{pmatrix", false}});
    const std::string kept =
        pageText(renderThoughtPdf(unknown, texPdfMathTypesetter()), "math-unreadable");
    EXPECT_NE(kept.find("\\begin{pmatrix"), std::string::npos) << kept;
}

TEST(PdfMath, TheModelKeepsEachFormulaWithItsSource) {
    const auto model = noteWith({{"x^2", false}, {"\\sum_i i", true}});
    const auto& runs = std::get<PdfParagraph>(model.blocks.front()).inlines;
    std::vector<PdfMath> formulas;
    for (const auto& run : runs) {
        if (run.math) {
            formulas.push_back(*run.math);
            EXPECT_NE(run.text.find(run.math->tex), std::string::npos);  // the printed fallback
        }
    }
    EXPECT_EQ(formulas, (std::vector<PdfMath>{{"x^2", false}, {"\\sum_i i", true}}));
}

}  // namespace
}  // namespace kestrova::pdf
