// Reference rewriting for row and column inserts, deletes and moves.
#include <gtest/gtest.h>

#include <random>

#include "document/formulas/formula_reference_transform.h"

namespace kestrova::formulas {
namespace {

using Axis = FormulaAxisTransform;

// Runs one transform and keeps only the rewritten text, dropping the edit list. The length given
// to each axis is the table size before the change, so it decides which references count as
// outside the table.
std::string rewrite(const std::string& source, const Axis& rows, const Axis& columns) {
    return FormulaReferenceTransformer().transformForTable(source, {rows, columns}).source;
}

// Indexes in the changes are zero-based, while row numbers in the formulas start at 1. deletion(5,
// 1, 2) takes one row at index 2 out of five, which is row 3: A2 stays, A3 becomes #REF! and A4
// moves up to A3. A range shrinks instead and breaks only when all its rows go, as A2:A4 does
// under deletion(5, 3, 1).
TEST(FormulaReferenceTransform, RowChanges) {
    struct Case {
        const char* source;
        Axis rows;
        const char* expected;
    };
    // A move names the gap to drop into, counted before the move. move(5, 2, 1, 5) sends rows 2
    // and 3 to the end, so A1:A3 now lies in rows 1, 4 and 5 and must become a union; its extra
    // parentheses keep it a single argument of SUM. Targets 1 and 3 touch the block itself and
    // change nothing. Reversed corners, inner spaces, string literals and an unfinished formula
    // such as =1+ keep their form.
    const Case cases[] = {
        {"=A2+A3+A4", Axis::deletion(5, 1, 2), "=A2+#REF!+A3"},
        {"=SUM(A1:A5)", Axis::deletion(5, 1, 2), "=SUM(A1:A4)"},
        {"=SUM(A2:A4)", Axis::deletion(5, 3, 1), "=SUM(#REF!)"},
        {"=SUM(A2:A5)", Axis::insertion(5, 3), "=SUM(A2:A6)"},
        {"=SUM(A2:A5)", Axis::insertion(5, 1), "=SUM(A3:A6)"},
        {"=SUM(A2:A5)", Axis::insertion(5, 5), "=SUM(A2:A5)"},
        {"=SUM(A1:A5)", Axis::move(5, 2, 1, 5), "=SUM(A1:A5)"},
        {"=SUM(A1:A3)", Axis::move(5, 2, 1, 5), "=SUM((A1:A1,A4:A5))"},
        {"=SUM(B5:A1)", Axis::insertion(5, 2), "=SUM(B6:A1)"},
        {"=$A$3*2", Axis::insertion(5, 0), "=$A$4*2"},
        {"=SUM(A1 : A3)", Axis::insertion(5, 1), "=SUM(A1 : A4)"},
        {"=SUM(A1 : A3)", Axis::move(5, 1, 1, 5), "=SUM((A1:A2,A5:A5))"},
        {"=A2 + \"A2\"", Axis::insertion(5, 0), "=A3 + \"A2\""},
        {"=A2147483648+A1", Axis::insertion(5, 0), "=#REF!+A2"},
        {"=A2+A3", Axis::move(5, 2, 1, 1), "=A2+A3"},
        {"=A2+A3", Axis::move(5, 2, 1, 3), "=A2+A3"},
        {"=1+", Axis::insertion(5, 0), "=1+"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rewrite(c.source, c.rows, Axis::identity(3)), c.expected) << c.source;
    }
    // A reference beyond the table breaks at any change, even a column change far away.
    EXPECT_EQ(rewrite("=C9+A1", Axis::identity(3), Axis::insertion(3, 3)), "=#REF!+A1");
    // Dollar signs do not hold a reference in place here: with column A gone, $C$2 follows its
    // cell to $B$2.
    EXPECT_EQ(rewrite("=B1+$C$2", Axis::identity(3), Axis::deletion(3, 1, 0)), "=A1+$B$2");
}

TEST(FormulaReferenceTransform, EditsAndRefusals) {
    const FormulaReferenceTransformer transformer;
    const auto t = transformer.transformForTable("=A2+\xF0\x9F\x98\x80+A3",
                                                 {Axis::deletion(5, 1, 1), Axis::identity(2)});
    // Offsets count UTF-16 units in the old source. The first edit makes the text three units
    // longer, yet the second still starts at 7.
    ASSERT_EQ(t.edits.size(), 2u);
    EXPECT_EQ(t.edits[0], (FormulaSourceEdit{1, 3, "#REF!"}));
    EXPECT_EQ(t.edits[1], (FormulaSourceEdit{7, 9, "A2"}));  // the emoji counts two units
    // The new row goes in before row 5, so A1 keeps its text and no edit is reported.
    EXPECT_TRUE(transformer.transformForTable("=A1", {Axis::insertion(5, 4), Axis::identity(2)})
                    .edits.empty());

    // Returns the refusal's message, or "accepted" when nothing is thrown, so one comparison
    // checks both. Any other exception type escapes and fails the test.
    auto refused = [&](const std::string& source, const FormulaTableTransform& change) {
        try {
            transformer.transformForTable(source, change);
        } catch (const FormulaReferenceTransformException& e) {
            EXPECT_EQ(e.error().code, FormulaErrorCode::limit);
            return e.error().message;
        }
        return std::string("accepted");
    };
    // Deleting row 1 turns A1 into #REF!, three units longer, so it is the rewritten text that
    // passes the limit.
    const std::string longFormula = "=A1+" + std::string(8186, '1');  // 8191 units
    EXPECT_EQ(refused(longFormula, {Axis::deletion(5, 1, 0), Axis::identity(1)}),
              "This change would make a formula too long");
    // Text without a leading equals sign is refused, unlike the unfinished =1+, which comes back
    // unchanged.
    EXPECT_EQ(refused("no formula", {Axis::identity(1), Axis::identity(1)}),
              "Cannot safely scan this formula source");

    // An insertion index or move target may equal the length, meaning the end, but not exceed it;
    // a deletion must fit whole, and 2 + 2 is past 3.
    EXPECT_THROW(Axis::identity(-1), std::invalid_argument);
    EXPECT_THROW(Axis::insertion(3, 4), std::invalid_argument);
    EXPECT_THROW(Axis::deletion(3, 2, 2), std::invalid_argument);
    EXPECT_THROW(Axis::move(3, 1, 0, 4), std::invalid_argument);
}

TEST(FormulaReferenceTransform, AxisRunsSplitAndMerge) {
    using Runs = std::vector<std::pair<int, int>>;
    // Moving index 2 to the end sends 0..5 to 0, 1, 5, 2, 3, 4, which joins up again into one run.
    // For 0..3 the images are 0, 1, 5, 2, which leaves a gap and gives two runs.
    EXPECT_EQ(axisRuns(Axis::move(6, 1, 2, 6), 0, 5), (Runs{{0, 5}}));
    EXPECT_EQ(axisRuns(Axis::move(6, 1, 2, 6), 0, 3), (Runs{{0, 2}, {5, 5}}));
    EXPECT_EQ(axisRuns(Axis::deletion(6, 6, 0), 0, 5), Runs{});
    // The ends may come in either order; the run is returned low to high.
    EXPECT_EQ(axisRuns(Axis::insertion(6, 3), 5, 0), (Runs{{0, 6}}));
    // Row and column arguments are zero-based. Two letters end at column 701 (ZZ), so 702 is the
    // first with three.
    EXPECT_EQ(referenceText(FormulaReference{}, 0, 701), "ZZ1");
    EXPECT_EQ(referenceText(FormulaReference{0, 0, 0, 0, true, true}, 9, 702), "$AAA$10");
}

TEST(FormulaReferenceTransform, MoveThenInverseMoveRestoresEveryReference) {
    // The fixed seed repeats the same 200 trials on each run, so a failure can be reproduced.
    std::mt19937 random(20261217);
    const FormulaReferenceTransformer transformer;
    for (int trial = 0; trial < 200; ++trial) {
        const int length = 2 + static_cast<int>(random() % 12);
        const int count = 1 + static_cast<int>(random() % length);
        const int start = static_cast<int>(random() % (length - count + 1));
        const int target = static_cast<int>(random() % (length + 1));
        // Index where the block starts after the move. Going down, its own rows leave from above
        // the gap: length 5, count 2, start 1, target 5 gives 3. Going up, it starts at the target
        // itself.
        const int placed = start < target && target > start + count ? target - count
                           : start > target                         ? target
                                                                    : start;
        const bool moved = !(start <= target && target <= start + count);
        // Gap that undoes the move, counted in the moved layout. After a downward move it is the
        // old start. After an upward move the block sits above its old place and must be counted
        // in: count 1, start 3, target 1 needs gap 4, which lands it on 3 again.
        const int back = !moved ? start : start < target ? start : start + count;

        std::string source = "=";
        for (int i = 0; i < 6; ++i) {
            // Only the two anchor flags matter; row and column come from the arguments below. They
            // stay inside the table, since a reference turned into #REF! could not be restored.
            const FormulaReference anchors{0, 0, 0, 0, random() % 2 == 0, random() % 2 == 0};
            source += (i ? "+" : "") + referenceText(anchors, static_cast<int>(random() % length),
                                                     static_cast<int>(random() % 3));
        }
        const FormulaTableTransform forward{Axis::move(length, count, start, target),
                                            Axis::identity(3)};
        const FormulaTableTransform inverse{Axis::move(length, count, placed, back),
                                            Axis::identity(3)};
        const std::string there = transformer.transformForTable(source, forward).source;
        EXPECT_EQ(transformer.transformForTable(there, inverse).source, source)
            << source << " move " << count << "@" << start << "->" << target;
    }
}

}  // namespace
}  // namespace kestrova::formulas
