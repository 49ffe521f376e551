// Calculation sessions follow the tables of a document: one per identity, incremental updates
// for cell edits, reloads for shape changes, and nothing touched when the input is broken.
#include <gtest/gtest.h>

#include "document/formulas/table_calculation.h"
#include "table_block_support.h"

namespace kestrova::formulas {
namespace {

using testing::makeTable;
using testing::withCellText;
using testing::withIdentity;
using Ids = std::set<std::string>;

std::string shown(TableCalculationController& controller, const std::string& table,
                  const std::string& cell) {
    return controller.sessionFor(table)->engine().valueFor(cell).displayText();
}

TEST(TableCalculation, SessionsFollowTheTablesOfTheDocument) {
    TableCalculationController controller;
    auto first = makeTable({{"a"}, {"1"}, {"=A2*2"}}, "t1", "x");
    auto second = makeTable({{"b"}, {"5"}}, "t2", "y");
    auto result = controller.syncDocument({first, second});
    EXPECT_EQ(controller.identities(), (std::vector<std::string>{"t1", "t2"}));
    EXPECT_EQ(result.size(), 2u);
    EXPECT_EQ(shown(controller, "t1", "xA3"), "2");

    // The same nodes again cost nothing; the first table leaving drops its session only.
    EXPECT_TRUE(controller.syncDocument({first, second}).empty());
    auto* kept = controller.sessionFor("t2");
    EXPECT_TRUE(controller.syncDocument({second}).empty());
    EXPECT_EQ(controller.sessionFor("t1"), nullptr);
    EXPECT_EQ(controller.sessionFor("t2"), kept);

    controller.clear();
    EXPECT_EQ(controller.sessionFor("t2"), nullptr);
    EXPECT_EQ(controller.syncDocument({second}).size(), 1u);
}

// After an edit in a note without tables, only the edit's events are read: a table they bring
// in (inserted, changed into one, inside a long run) still gets its session, and one removed
// from a note with tables loses it.
TEST(TableCalculation, AnEditIsSyncedWhenItBringsOrTakesATable) {
    using thought_editor::ChangeType;
    using thought_editor::Document;
    using thought_editor::InsertedRun;
    const auto para = [] {
        return thought_editor::makeParagraph(thought_editor::AttributedText{});
    };
    auto table = makeTable({{"a"}, {"1"}, {"=A2*2"}}, "t1", "x");
    const auto inserted = [](const Document& doc) {
        std::vector<thought_editor::ChangeEvent> events;
        for (std::size_t i = 0; i < doc.size(); ++i) {
            events.push_back({ChangeType::NodeInserted, doc.at(i)->id, {}, {}, i});
        }
        return events;
    };
    struct Case {
        const char* what;
        Document document;
        std::vector<InsertedRun> runs;
        std::size_t sessions;
    };
    std::vector<Case> cases;
    cases.push_back({"a table inserted", Document({para(), table}), {}, 1});
    cases.push_back(
        {"a run holding a table", Document({para(), table, para()}), {{0, 3, 0, false, true}}, 1});
    cases.push_back(
        {"a run without one", Document({para(), para(), para()}), {{0, 3, 0, false, false}}, 0});
    for (auto& c : cases) {
        TableCalculationController controller;
        controller.syncAfterEdit(c.document, inserted(c.document), c.runs);
        EXPECT_EQ(controller.identities().size(), c.sessions) << c.what;
    }

    // A paragraph replaced by a table under its id.
    TableCalculationController controller;
    auto paragraph = para();
    Document changed({withIdentity(makeTable({{"b"}, {"2"}}, paragraph->id, "y"), "t2")});
    controller.syncAfterEdit(changed, {{ChangeType::NodeChanged, paragraph->id, {}, {}, 0}}, {});
    EXPECT_EQ(controller.identities(), std::vector<std::string>{"t2"});
    // Its removal: the note held a table, so the whole note is read.
    const Document empty({para()});
    controller.syncAfterEdit(empty, {{ChangeType::NodeRemoved, paragraph->id, {}, {}, 0}}, {});
    EXPECT_TRUE(controller.identities().empty());
}

TEST(TableCalculation, CellEditsRecalculateOnlyWhatReadsThem) {
    TableCalculationController controller;
    auto table = makeTable({{"h", "h"}, {"1", "x"}, {"2", "y"}, {"3", "=SUM(A2:A4)"}});
    controller.syncDocument({table});
    const long long revision = controller.sessionFor("table")->revision();

    auto plain = withCellText(*table, 2, 1, "typed");
    auto result = controller.syncDocument({plain});
    ASSERT_EQ(result.count("table"), 1u);
    EXPECT_EQ(result.at("table").recalculated, (Ids{"B3"}));
    EXPECT_EQ(controller.sessionFor("table")->revision(), revision + 1);

    auto covered = withCellText(*plain, 2, 0, "20");
    result = controller.syncDocument({covered});
    EXPECT_EQ(result.at("table").recalculated, (Ids{"A3", "B4"}));
    EXPECT_EQ(shown(controller, "table", "B4"), "24");

    // A new node with the same cells (a formatting change) updates nothing.
    auto same = std::make_shared<Block>(*covered);
    EXPECT_TRUE(controller.syncDocument({same}).empty());
    EXPECT_EQ(controller.sessionFor("table")->node(), same);
}

TEST(TableCalculation, ShapeChangesReloadTheEngine) {
    TableCalculationController controller;
    auto table = makeTable({{"h", "h"}, {"1", ""}, {"2", ""}, {"3", "=SUM(A2:A5)"}});
    controller.syncDocument({table});
    EXPECT_EQ(shown(controller, "table", "B4"), "#REF!");
    // A row added below (as a sync from another device would bring it).
    auto grown = makeTable({{"h", "h"}, {"1", ""}, {"2", ""}, {"3", "=SUM(A2:A5)"}, {"7", ""}});
    auto result = controller.syncDocument({grown});
    ASSERT_EQ(result.count("table"), 1u);
    EXPECT_EQ(result.at("table").recalculated.size(), 10u);
    EXPECT_EQ(shown(controller, "table", "B4"), "13");
    EXPECT_EQ(controller.sessionFor("table")->cellIds().size(), 5u);
}

TEST(TableCalculation, IdentityRules) {
    auto table = makeTable({{"h"}, {"1"}}, "node");
    TableCalculationController controller;
    // Missing or blank identity falls back to the node id; spaces around a name are kept.
    controller.syncDocument({withIdentity(table, "   ")});
    EXPECT_NE(controller.sessionFor("node"), nullptr);
    controller.syncDocument({withIdentity(table, " name ")});
    EXPECT_NE(controller.sessionFor(" name "), nullptr);
    EXPECT_EQ(controller.sessionFor("node"), nullptr);

    // Two tables with one identity: refused, sessions as they were.
    auto* before = controller.sessionFor(" name ");
    auto other = withIdentity(makeTable({{"z"}}, "other", "o"), " name ");
    try {
        controller.syncDocument({withIdentity(table, " name "), other});
        FAIL();
    } catch (const FormulaInvalidArgument& e) {
        EXPECT_STREQ(e.what(), "Table identities must be unique in a document");
    }
    EXPECT_EQ(controller.sessionFor(" name "), before);
    EXPECT_EQ(controller.identities().size(), 1u);

    TableCalculationSession session(table);
    try {
        session.sync(withIdentity(table, "elsewhere"));
        FAIL();
    } catch (const FormulaInvalidArgument& e) {
        EXPECT_STREQ(e.what(), "A calculation session cannot change table identity");
    }
    EXPECT_EQ(session.node(), table);
}

}  // namespace
}  // namespace kestrova::formulas
