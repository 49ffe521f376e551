// The engine: loading, validation, cycles, the dependency-depth limit and incremental updates.
#include <gtest/gtest.h>
#include <pthread.h>

#include "formula_test_support.h"

namespace kestrova::formulas {
namespace {

using testing::makeCell;
using testing::makeGrid;
using Ids = std::set<std::string>;

// Turns a throwing call into its message, so one EXPECT_EQ checks both that it threw and why. A
// call that succeeds yields "no failure", which then shows up in the mismatch.
template <typename Call>
std::string failure(Call&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no failure";
}

TEST(TableFormulaEngine, RejectsBadInputWithoutChangingAnything) {
    // A table ID of blanks counts as empty; the same holds for the cell ID " " further down.
    EXPECT_EQ(failure([] { TableFormulaEngine(makeGrid({{"1"}}), "  "); }),
              "Table ID must be nonempty");
    EXPECT_EQ(failure([] { TableFormulaEngine(makeGrid({{}}), "t"); }),
              "Calculation input must be a nonempty rectangle");
    EXPECT_EQ(failure([] {
                  TableFormulaEngine(makeGrid({{"1", "2", "3"}, {"1", "2"}}), "t");
              }),
              "Calculation input must be a nonempty rectangle");
    EXPECT_EQ(failure([] {
                  TableFormulaEngine({{makeCell("c1", "1"), makeCell("c1", "2")}}, "t");
              }),
              "Cell IDs must be nonempty and unique");
    EXPECT_EQ(failure([] { TableFormulaEngine({{makeCell(" ", "1")}}, "t"); }),
              "Cell IDs must be nonempty and unique");

    // A valid engine at revision 1 with B1 = 2; each rejected call below must leave exactly this
    // state.
    TableFormulaEngine engine(makeGrid({{"1", "=A1+1"}}), "t");
    EXPECT_EQ(failure([&] {
                  engine.load({{makeCell("x", "1"), makeCell("x", "2")}});
              }),
              "Cell IDs must be nonempty and unique");
    // The failed load neither advanced the revision nor replaced any cell.
    EXPECT_EQ(engine.revision(), 1);
    EXPECT_EQ(engine.valueFor("B1").displayText(), "2");
    // The last argument is the revision the caller believes is current. The engine is at 1, so 0
    // is stale and the update is refused even though A1 exists.
    EXPECT_EQ(failure([&] { engine.applyCellUpdates({makeCell("A1", "5")}, 0); }),
              "Calculation input revision is stale");
    EXPECT_EQ(failure([&] { engine.applyCellUpdates({makeCell("Z9", "5")}, 1); }),
              "Updates require existing, unique cell IDs");
    // Both IDs exist here; naming one cell twice in a batch is what gets it refused.
    EXPECT_EQ(failure([&] {
                  engine.applyCellUpdates({makeCell("A1", "5"), makeCell("A1", "6")}, 1);
              }),
              "Updates require existing, unique cell IDs");
    // Had any of the refused values reached A1, B1 would show 6 or 7.
    EXPECT_EQ(engine.valueFor("B1").displayText(), "2");
    EXPECT_EQ(engine.revision(), 1);
    try {
        // An unknown ID throws instead of giving an empty value, so callers that aren't sure ask
        // containsCell first.
        engine.valueFor("nope");
        ADD_FAILURE();
    } catch (const FormulaInvalidArgument& e) {
        EXPECT_STREQ(e.what(), "Unknown cell");
        EXPECT_EQ(e.argument(), "cellId");
    }
    EXPECT_FALSE(engine.containsCell("nope"));
    EXPECT_EQ(failure([] { TableCellFormula::create("1+2"); }), "Must begin with =");
    EXPECT_EQ(TableCellFormula::create("=1").source, "=1");
    EXPECT_THROW(engine.cellFor("nope"), FormulaInvalidArgument);
}

TEST(TableFormulaEngine, SingleEmptyCellAndFormulaEntryDecides) {
    const TableFormulaEngine empty(makeGrid({{""}}), "t");
    EXPECT_TRUE(empty.valueFor("A1").isEmpty());
    // Loading in the constructor counts as the first revision.
    EXPECT_EQ(empty.revision(), 1);

    // Text that merely looks like a formula stays text without the formula entry.
    TableFormulaEngine engine({{TableFormulaCell{"a", "=1+2", std::nullopt}}}, "t");
    EXPECT_EQ(engine.valueFor("a").asText(), "=1+2");
    // The same text evaluates to 3 once makeGrid supplies the cell, so the formula entry decides
    // and not the leading "=".
    engine.load(makeGrid({{"=1+2"}}));
    EXPECT_EQ(engine.valueFor("A1").displayText(), "3");
}

TEST(TableFormulaEngine, CyclesShowCycleErrors) {
    const TableFormulaEngine engine(
        makeGrid({{"=B1+1", "=A1+1", "=A1"}, {"1", "", ""}, {"=SUM(A1:A3)", "", ""}}), "t");
    // A1 and B1 read each other and A3 sums a range that holds itself. C1 is on no cycle but reads
    // A1, so it takes over the same error.
    for (const char* id : {"A1", "B1", "C1", "A3"}) {
        ASSERT_TRUE(engine.valueFor(id).isError()) << id;
        EXPECT_EQ(engine.valueFor(id).displayText(), "#CYCLE!") << id;
        EXPECT_EQ(engine.valueFor(id).asError().message, "Circular cell reference") << id;
    }
    // An untaken IF branch never runs into the cycle.
    const TableFormulaEngine guarded(makeGrid({{"=IF(FALSE,B1,5)", "=A1"}}), "t");
    EXPECT_EQ(guarded.valueFor("A1").displayText(), "5");
}

TEST(TableFormulaEngine, DependencyChainDepthLimit) {
    std::vector<std::vector<std::string>> texts;
    // Rows 1 to 199 each add one to the row below and row 200 holds 1, so without a limit row r
    // would be 201 - r.
    for (int r = 1; r < 200; ++r) {
        texts.push_back({"=A" + std::to_string(r + 1) + "+1"});
    }
    texts.push_back({"1"});
    const TableFormulaEngine engine(makeGrid(texts), "t");
    // The first 128 cells get the error, not merely those more than 128 cells from the end: A100
    // has just 100 cells below it and still shows #LIMIT!, because the chain is entered from the
    // top.
    for (int r = 1; r <= 128; ++r) {
        const FormulaValue& v = engine.valueFor("A" + std::to_string(r));
        ASSERT_TRUE(v.isError()) << r;
        EXPECT_EQ(v.displayText(), "#LIMIT!");
        EXPECT_EQ(v.asError().message, "Dependency chain is too deep");
    }
    // A129 starts a chain of 72 cells, which fits, and shows 201 - 129 = 72; A200 shows 1.
    for (int r = 129; r <= 200; ++r) {
        EXPECT_EQ(engine.valueFor("A" + std::to_string(r)).displayText(), std::to_string(201 - r))
            << r;
    }
}

// Every formula reads the next row at its deepest evaluation level, so the longest chain stacks
// the depth limit of cells times the depth limit of nodes.
std::vector<std::vector<std::string>> deepChain() {
    std::vector<std::vector<std::string>> texts;
    for (int r = 1; r < 300; ++r) {
        std::string formula = "=A" + std::to_string(r + 1);
        // 126 times "+0" and a final "+1" make 127 additions around one reference. The zeros add
        // depth without changing the value, so each row is still one more than the next.
        for (int i = 0; i < 126; ++i) {
            formula += "+0";
        }
        texts.push_back({formula + "+1"});
    }
    texts.push_back({"1"});
    return texts;
}

TEST(TableFormulaEngine, DeeplyNestedChainStaysWithinTheStack) {
    const TableFormulaEngine engine(makeGrid(deepChain()), "t");
    EXPECT_EQ(engine.valueFor("A1").displayText(), "#LIMIT!");
    // A299 reads just A300, giving 1 + 1 = 2. A number here also shows that a single formula this
    // deep is accepted, so the error in A1 comes from the chain.
    EXPECT_EQ(engine.valueFor("A299").displayText(), "2");
}

// Running out of stack would crash the whole test process, so reaching the expectations at the end
// is itself part of the check.
TEST(TableFormulaEngine, TheChainGivesUpBeforeASmallThreadStackRunsOut) {
    // A thread with a small stack reaches its end long before the depth limits do.
    struct Run {
        std::string first;
        std::string last;
    } run;
    // std::thread has no way to choose a stack size, hence the pthread calls.
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
    pthread_t thread;
    // The lambda must stay without captures, since only then does it convert to the function
    // pointer pthread_create takes. Results go out through the argument.
    const auto body = [](void* arg) -> void* {
        auto& out = *static_cast<Run*>(arg);
        const TableFormulaEngine engine(makeGrid(deepChain()), "t");
        // Copied into strings because the engine is destroyed when the thread body returns.
        out.first = engine.valueFor("A1").displayText();
        out.last = engine.valueFor("A300").displayText();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, body, &run), 0);
    // The thread writes into a local of this function, so it must be joined before run is read or
    // goes out of scope.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(run.first, "#LIMIT!");
    // A300 is the plain "1" at the end of the chain and is unaffected by the failure above it.
    EXPECT_EQ(run.last, "1");
}

TEST(TableFormulaEngine, UpdatesRecomputeOnlyWhatCanBeAffected) {
    TableFormulaEngine engine(makeGrid({
                                  {"1", "=A1*2", "=SUM(A1:A2)", "7"},
                                  {"2", "=B1+1", "=D1", "=SUM(B1:B3)"},
                                  {"3", "", "", ""},
                              }),
                              "t");
    // Loading reports all 3 × 4 cells, the plain and empty ones included.
    EXPECT_EQ(engine.lastUpdate().recalculated.size(), 12u);
    // B1 = 2, B2 = 3 and the empty B3 adds nothing, so D2 = 5.
    EXPECT_EQ(engine.valueFor("D2").displayText(), "5");

    const TableFormulaUpdate u = engine.applyCellUpdates({makeCell("A1", "10")}, 1);
    // The edited cell counts as recalculated, followed by everything that reads it directly or
    // through others: D2 gets there through B1 and B2. C2 reads D1 and stays out.
    EXPECT_EQ(u.recalculated, (Ids{"A1", "B1", "C1", "B2", "D2"}));
    // A1 is missing here because it is plain text, with no formula to evaluate.
    EXPECT_EQ(u.evaluated, (Ids{"B1", "C1", "B2", "D2"}));
    EXPECT_EQ(u.changed, (Ids{"A1", "B1", "C1", "B2", "D2"}));
    EXPECT_EQ(engine.revision(), 2);
    // B1 = 20 and B2 = 21, together 41.
    EXPECT_EQ(engine.valueFor("D2").displayText(), "41");

    // A change whose value stays the same is recomputed but not changed.
    const TableFormulaUpdate same = engine.applyCellUpdates({makeCell("A2", " 2 ")}, 2);
    // " 2 " still reads as the number 2, so C1 is recomputed to the same 12. The revision advances
    // to 3 all the same.
    EXPECT_EQ(same.recalculated, (Ids{"A2", "C1"}));
    EXPECT_TRUE(same.changed.empty());

    // Setting a cell to what it holds is no update at all.
    const TableFormulaUpdate none = engine.applyCellUpdates({makeCell("A1", "10")}, 3);
    EXPECT_TRUE(none.recalculated.empty() && none.changed.empty() && none.evaluated.empty());
    // An update that alters nothing leaves the revision alone, so the next call passes 3 again.
    EXPECT_EQ(engine.revision(), 3);

    // A formula that becomes text loses its parse; a new formula takes its dependencies.
    engine.applyCellUpdates({makeCell("B1", "plain"), makeCell("C2", "=B1")}, 3);
    EXPECT_FALSE(engine.formulas().contains("B1"));
    // Both cells change in one batch, and C2 already sees the new text of B1 and no longer reads
    // D1.
    EXPECT_EQ(engine.valueFor("C2").asText(), "plain");
    engine.applyCellUpdates({makeCell("B1", "4")}, 4);
    EXPECT_EQ(engine.valueFor("C2").displayText(), "4");
    // B2 kept its dependency on B1 while that cell held text, so it recovers to 4 + 1 = 5.
    EXPECT_EQ(engine.valueFor("B2").displayText(), "5");
}

TEST(TableFormulaEngine, RangesOutsideTheTableAndReloads) {
    // The table has three rows, so B1:B5 reaches past its end and the whole sum is an error, not a
    // sum of the rows that exist.
    TableFormulaEngine engine(makeGrid({{"=SUM(B1:B5)", "1"}, {"", "2"}, {"", "3"}}), "t");
    EXPECT_EQ(engine.valueFor("A1").asError().message, "Range is outside this table");
    const TableFormulaUpdate u = engine.applyCellUpdates({makeCell("B2", "9")}, 1);
    EXPECT_EQ(u.recalculated, (Ids{"B2"}));  // not indexed while outside

    const ParsedFormula* before = &engine.formulas().at("A1");
    // Copied before the reload, because the pointer leads into the engine's own map, which load
    // may rebuild.
    const std::string source = before->source;
    auto grid = makeGrid({{"=SUM(B1:B5)", "1"}, {"", "2"}, {"", "3"}, {"", "4"}, {"", "5"}});
    engine.load(grid);
    EXPECT_EQ(engine.formulas().at("A1").source, source);
    // Five rows make the same source valid: 1 + 2 + 3 + 4 + 5 = 15. The 9 set in B2 earlier is
    // gone, since load replaces every cell.
    EXPECT_EQ(engine.valueFor("A1").displayText(), "15");
    const TableFormulaUpdate after =
        engine.applyCellUpdates({makeCell("B5", "10")}, engine.revision());
    // The range is now inside the table, so an edit in its last row reaches A1.
    EXPECT_EQ(after.recalculated, (Ids{"B5", "A1"}));
    EXPECT_EQ(engine.valueFor("A1").displayText(), "20");
}

TEST(TableFormulaEngine, RangeIndexFindsEveryCoveringFormula) {
    // Formulas over many ranges of a 40-row table; each edit must reach exactly the formulas
    // whose ranges cover it, as a brute-force check over the ranges says.
    std::vector<std::vector<std::string>> texts(40, std::vector<std::string>(3, "1"));
    // The list mixes the whole height, a single row, the same range forwards and reversed, and
    // ranges that end just short of the last row.
    const std::pair<int, int> spans[] = {{1, 40}, {3, 3}, {5, 17}, {17, 5}, {20, 39}, {33, 34}};
    for (std::size_t i = 0; i < std::size(spans); ++i) {
        // The formulas stand in column C while their ranges cover A and B, so no formula falls
        // inside a range and no cycle can arise.
        texts[i][2] = "=SUM(A" + std::to_string(spans[i].first) + ":B" +
                      std::to_string(spans[i].second) + ")";
    }
    TableFormulaEngine engine(makeGrid(texts), "t");
    for (int row = 1; row <= 40; ++row) {
        const std::string id = "A" + std::to_string(row);
        // The new value differs from the "1" already there; an equal one would be no update and
        // report nothing.
        const TableFormulaUpdate u =
            engine.applyCellUpdates({makeCell(id, std::to_string(row + 100))}, engine.revision());
        Ids expected{id};
        for (std::size_t i = 0; i < std::size(spans); ++i) {
            const auto [a, b] = spans[i];
            // The ends may be reversed, so they are ordered first. Row 17 lies in 1..40, 5..17 and
            // 17..5, which gives A17, C1, C3 and C4.
            if (row >= std::min(a, b) && row <= std::max(a, b)) {
                expected.insert("C" + std::to_string(i + 1));
            }
        }
        // Comparing whole sets catches formulas reached without need as well as missed ones.
        EXPECT_EQ(u.recalculated, expected) << id;
    }
}

}  // namespace
}  // namespace kestrova::formulas
