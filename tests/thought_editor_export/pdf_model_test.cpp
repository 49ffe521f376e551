// The print model of a note: block mapping, list ordinals, runs and links, tables, sources and
// the export file name.
#include <gtest/gtest.h>

#include "document/conversions.h"
#include "document/document.h"
#include "document/formulas/table_calculation.h"
#include "document/formulas/table_model.h"
#include "features/thought_editor/export/thought_pdf_export_service.h"
#include "features/thought_editor/export/thought_pdf_model.h"
#include "features/thought_editor/media/media_nodes.h"

namespace kestrova::pdf {
namespace {

using thought_editor::AttributedText;
using thought_editor::BlockPtr;
using thought_editor::Document;

BlockPtr para(const std::string& text, const std::string& type = "paragraph") {
    return thought_editor::makeParagraph(AttributedText::fromUtf8(text), type);
}
BlockPtr item(const std::string& text, bool ordered, int indent) {
    return thought_editor::makeListItem(AttributedText::fromUtf8(text), ordered, indent);
}

// Collects the numbers of the list items in document order and passes over other blocks. A bullet
// has no ordinal and is recorded as 0, which no numbered item in these tests has.
std::vector<int> ordinals(const PdfDocModel& model) {
    std::vector<int> out;
    for (const auto& block : model.blocks) {
        if (const auto* li = std::get_if<PdfListItem>(&block)) {
            out.push_back(li->ordinal.value_or(0));
        }
    }
    return out;
}

TEST(PdfModel, ListOrdinalsFollowIndentAndRestart) {
    const auto build = [](std::vector<BlockPtr> blocks) {
        return buildPdfDocModel({}, Document(std::move(blocks)), {}, {}, "t");
    };
    // A deeper item does not break the outer count: "c" starts its own list at 1, and "d" goes on
    // from "b" with 3.
    EXPECT_EQ(ordinals(build({item("a", true, 0), item("b", true, 0), item("c", true, 1),
                              item("d", true, 0)})),
              (std::vector<int>{1, 2, 1, 3}));
    // A bullet at the same indent ends the numbered run, and so does a paragraph, so both "b" and
    // "c" start again at 1.
    EXPECT_EQ(ordinals(build({item("a", true, 0), item("x", false, 0), item("b", true, 0),
                              para("p"), item("c", true, 0)})),
              (std::vector<int>{1, 0, 1, 1}));
    // A list may begin indented. "a" and "b" count 1 and 2 there, and the outer item "c" closes
    // that inner list, so "d" restarts at 1.
    EXPECT_EQ(ordinals(build({item("a", true, 1), item("b", true, 1), item("c", true, 0),
                              item("d", true, 1)})),
              (std::vector<int>{1, 2, 1, 1}));
}

TEST(PdfModel, BlocksRunsAndLinks) {
    auto styled = AttributedText::fromUtf8("abcdefg");
    // Bold covers "cde", since the end is exclusive, which splits the text into the three runs
    // "ab", "cde" and "fg".
    styled.addAttribution(thought_editor::Attribution::bold(), 2, 5);
    auto linked = AttributedText::fromUtf8("note web");
    // The two links leave the blank at index 4 as a plain run between them, so they are found at
    // runs 0 and 2. The note link's "%20" has to be decoded to a space, while the web address
    // stays as written.
    linked.addAttribution(thought_editor::Attribution::link("kestrova://thought/abc%20d"), 0, 4);
    linked.addAttribution(thought_editor::Attribution::link("https://x.test/a?b"), 5, 8);
    auto code = para("line 1\nline 2", "code");
    const Document document({
        thought_editor::makeParagraph(styled),
        thought_editor::makeParagraph(linked),
        para("Title", "header5"),
        code,
        media::makeImageNode("gone", 300),
        media::makeImageRowNode({{"left", {}}, {"gone", {}}}, 95),
        media::makeAudioNode("kestrova-media://asset/a"),
        media::makeFileNode("kestrova-media://asset/f", "  "),
    });
    // Bytes exist for "left" only. A lone image without bytes is dropped, but a row with one of
    // its two pictures is kept with the other side empty. Eight blocks thus give seven, and those
    // after the dropped image move up one index.
    const ImageBytesByAsset images{{"left", {1, 2, 3}}};
    const auto model = buildPdfDocModel({}, document, images, {}, "  ");
    EXPECT_EQ(model.title, "Untitled");
    ASSERT_EQ(model.blocks.size(), 7u) << "the missing image is left out";
    const auto& runs = std::get<PdfParagraph>(model.blocks[0]).inlines;
    ASSERT_EQ(runs.size(), 3u);
    // The comparison takes in the whole run, so it also shows that bold brought no other style or
    // link with it.
    EXPECT_EQ(runs[1], (PdfInline{.text = "cde", .bold = true}));
    const auto& links = std::get<PdfParagraph>(model.blocks[1]).inlines;
    EXPECT_EQ(links[0].link, PdfLink(PdfWikiLink{"abc d"}));
    EXPECT_EQ(links[2].link, PdfLink(PdfWebLink{"https://x.test/a?b"}));
    EXPECT_EQ(std::get<PdfHeading>(model.blocks[2]).level, 5);
    EXPECT_EQ(std::get<PdfCodeBlock>(model.blocks[3]).code, "line 1\nline 2");
    const auto& row = std::get<PdfImageRow>(model.blocks[4]);
    EXPECT_TRUE(row.leftBytes);
    EXPECT_FALSE(row.rightBytes);
    EXPECT_EQ(row.splitPercent, 80);  // the row keeps the editor's limits
    // The audio node is given no name and the file node only blanks, so both fall back to a
    // standard label.
    EXPECT_EQ(std::get<PdfAttachment>(model.blocks[5]).label, "Audio recording");
    EXPECT_EQ(std::get<PdfAttachment>(model.blocks[6]).label, "File attachment");
}

TEST(PdfModel, MathPrintsItsSourceWhereTheEditorTypesetsIt) {
    const Document document =
        thought_editor::markdownToDocument("Euler **$e^{i\\pi}+1=0$** and $$\\sum_k k$$ end");
    const auto model = buildPdfDocModel({}, document, {}, {}, "t");
    ASSERT_EQ(model.blocks.size(), 1u);
    // The runs are joined before comparing, so the check on the wording does not depend on where
    // the text is split.
    std::string shown;
    bool boldFormula = false;
    for (const auto& run : std::get<PdfParagraph>(model.blocks[0]).inlines) {
        shown += run.text;
        // The asterisks around the formula make it bold only; the italic is what the model itself
        // gives to a printed formula source.
        boldFormula = boldFormula || (run.text == "$e^{i\\pi}+1=0$" && run.bold && run.italic);
    }
    EXPECT_EQ(shown, "Euler $e^{i\\pi}+1=0$ and $$\\sum_k k$$ end");
    EXPECT_TRUE(boldFormula) << "a formula keeps the styles of the text around it";
}

TEST(PdfModel, FormulaCellsPrintTheirValueAsTheTableShowsIt) {
    // Column B: a header, 2, 3, then "=SUM(B2:B3)"; a broken formula prints what the table shows.
    auto table = std::make_shared<thought_editor::Block>(*formulas::createTableNode(2, 4));
    // Puts a changed copy of the cell in the table instead of editing the cell in place. Text
    // starting with "=" is also stored under the formula key in the metadata, as a formula cell
    // needs both here.
    const auto setCell = [&](int r, int c, const std::string& text) {
        auto cell = std::make_shared<thought_editor::Block>(*table->rows[r][c]);
        cell->text = AttributedText::fromUtf8(text);
        if (text.starts_with("=")) {
            cell->metadata[formulas::kCellFormulaKey] = text;
        }
        table->rows[r][c] = cell;
    };
    setCell(0, 1, "Cost");
    setCell(1, 1, "2");
    setCell(2, 1, "3");
    // B2 and B3 hold 2 and 3, so the cell must print 5.
    setCell(3, 1, "=SUM(B2:B3)");
    // Names a row beyond the table's five and divides by zero, so there is no number to show.
    setCell(4, 1, "=B9/0");
    setCell(4, 0, "plain");
    const auto model = buildPdfDocModel({}, Document({table}), {}, {}, "t");
    ASSERT_EQ(model.blocks.size(), 1u);
    const auto& rows = std::get<PdfTable>(model.blocks[0]).rows;
    const auto textOf = [&](int r, int c) {
        std::string out;
        for (const auto& run : rows[r][c]) {
            out += run.text;
        }
        return out;
    };
    EXPECT_EQ(textOf(3, 1), "5");
    EXPECT_EQ(textOf(1, 1), "2");
    EXPECT_EQ(textOf(4, 0), "plain");
    // The expected text is taken from the calculation over the same table, not written out, so the
    // two must agree whatever the wording. The last check then rules out that both merely show the
    // formula.
    const auto session = formulas::TableCalculationSession(table);
    EXPECT_EQ(textOf(4, 1), session.engine().valueFor(table->rows[4][1]->id).displayText());
    EXPECT_NE(textOf(4, 1), "=B9/0");
}

TEST(PdfModel, SourceTitlesAndFileNames) {
    EXPECT_EQ(pdfSourceTitle(" T ", "p", "b"), "T");
    // Strings of blanks count as missing, just like std::nullopt.
    EXPECT_EQ(pdfSourceTitle(std::nullopt, " ", " "), "Untitled source");
    EXPECT_EQ(pdfSourceTitle(std::nullopt, std::nullopt, std::string(100, 'x')),
              std::string(80, 'x') + "…");
    // An emoji across the 80th place is left out whole, not cut in half.
    EXPECT_EQ(pdfSourceTitle(std::nullopt, std::nullopt, std::string(79, 'x') + "\U0001F600yz"),
              std::string(79, 'x') + "…");
    const auto now = std::chrono::system_clock::now();
    // An empty title leaves the fallback name, whose eight characters are cut away to get the
    // date, the time and the extension. The same time point goes into each call, so this stamp
    // fits all the names below.
    const auto stamp = pdfExportFileName("", now).substr(8);  // "thought-" cut off
    // Outer blanks, the colon and the slash are dropped, and the gap left around the slash becomes
    // one dash, not two.
    EXPECT_EQ(pdfExportFileName(" Trip: Rome / Day 1 ", now), "Trip-Rome-Day-1-" + stamp);
    EXPECT_EQ(pdfExportFileName("???", now), "thought-" + stamp);
    EXPECT_EQ(pdfExportFileName("Notes...", now), "Notes-" + stamp);
    // Neither dots nor slashes survive, so a title cannot point to another folder.
    EXPECT_EQ(pdfExportFileName("../../etc/passwd", now), "etcpasswd-" + stamp);
    EXPECT_EQ(stamp.size(), std::string("20261217-101010.pdf").size());
}

}  // namespace
}  // namespace kestrova::pdf
