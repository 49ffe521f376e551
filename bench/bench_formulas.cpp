// Table formula recalculation: a 100 x 100 table where every cell reads its left neighbour,
// loaded whole and then updated at its first column (which recomputes a whole row); the same
// table as a document block, synced through its calculation session after one typed cell.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <string>

#include "document/formulas/inline_calculator_engine.h"
#include "document/formulas/table_calculation.h"
#include "document/formulas/table_formula_engine.h"

namespace {

using namespace kestrova::formulas;

std::string columnLetters(int column) {
    std::string letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    }
    return letters;
}

TableFormulaGrid leftNeighbourGrid(int size) {
    TableFormulaGrid grid(size);
    for (int r = 0; r < size; ++r) {
        for (int c = 0; c < size; ++c) {
            const std::string id = columnLetters(c) + std::to_string(r + 1);
            if (c == 0) {
                grid[r].push_back(TableFormulaCell{id, "1", std::nullopt});
            } else {
                const std::string formula =
                    "=" + columnLetters(c - 1) + std::to_string(r + 1) + "+1";
                grid[r].push_back(TableFormulaCell{id, formula, TableCellFormula{formula}});
            }
        }
    }
    return grid;
}

void BM_LoadLeftNeighbourTable(benchmark::State& state) {
    const TableFormulaGrid grid = leftNeighbourGrid(100);
    for (auto _ : state) {
        TableFormulaEngine engine(grid, "bench");
        benchmark::DoNotOptimize(engine.valueFor("CV100"));
    }
}
BENCHMARK(BM_LoadLeftNeighbourTable)->Unit(benchmark::kMillisecond);

void BM_ReloadKeepsParses(benchmark::State& state) {
    const TableFormulaGrid grid = leftNeighbourGrid(100);
    TableFormulaEngine engine(grid, "bench");
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.load(grid));
    }
}
BENCHMARK(BM_ReloadKeepsParses)->Unit(benchmark::kMillisecond);

void BM_UpdateFirstColumnCell(benchmark::State& state) {
    TableFormulaEngine engine(leftNeighbourGrid(100), "bench");
    int value = 0;
    for (auto _ : state) {
        const TableFormulaCell cell{"A50", std::to_string(++value), std::nullopt};
        benchmark::DoNotOptimize(engine.applyCellUpdates({cell}, engine.revision()));
    }
}
BENCHMARK(BM_UpdateFirstColumnCell)->Unit(benchmark::kMicrosecond);

// The editor hands the controller a new table node after every keystroke in a cell: the
// session walks the cells once and updates only the typed cell and what reads it.
void BM_SessionSyncTypedCell(benchmark::State& state) {
    using kestrova::thought_editor::Block;
    auto table = std::make_shared<Block>();
    table->id = "bench";
    table->kind = kestrova::thought_editor::BlockKind::Table;
    for (const auto& row : leftNeighbourGrid(100)) {
        auto& cells = table->rows.emplace_back();
        for (const auto& cell : row) {
            auto block = std::make_shared<Block>();
            block->id = cell.id;
            block->text = kestrova::thought_editor::AttributedText::fromUtf8(cell.text);
            if (cell.formula) {
                block->metadata[kCellFormulaKey] = cell.formula->source;
            }
            cells.push_back(std::move(block));
        }
    }
    TableCalculationController controller;
    controller.syncDocument(std::vector<BlockPtr>{table});
    int value = 0;
    for (auto _ : state) {
        auto typed = std::make_shared<Block>(*table);
        auto cell = std::make_shared<Block>(*typed->rows[49][0]);
        cell->text = kestrova::thought_editor::AttributedText::fromUtf8(std::to_string(++value));
        typed->rows[49][0] = std::move(cell);
        benchmark::DoNotOptimize(controller.syncDocument(std::vector<BlockPtr>{typed}));
    }
}
BENCHMARK(BM_SessionSyncTypedCell)->Unit(benchmark::kMillisecond);

void BM_CalculatorLine(benchmark::State& state) {
    const std::vector<std::string> earlier = {"rate = 1.08", "days = 12", "Some prose line"};
    for (auto _ : state) {
        benchmark::DoNotOptimize(kestrova::calculator::InlineCalculatorEngine::evaluate(
            earlier, "I spent days * 42 / rate", {}));
    }
}
BENCHMARK(BM_CalculatorLine)->Unit(benchmark::kMicrosecond);

// A line of prose `kb` KB long, with or without parentheses around every few words.
std::string proseLine(std::size_t kb, bool parentheses) {
    const char* const words[] = {"the",   "quick", "brown", "fox,", "jumps", "over", "lazy",
                                 "dogs.", "It",    "was",   "2",    "cats;", "and",  "x"};
    std::string text;
    for (std::size_t i = 0; text.size() < kb * 1024; ++i) {
        if (parentheses && i % 5 == 0) {
            text += "(";
        }
        text += words[i % 14];
        if (parentheses && i % 5 == 3) {
            text += ")";
        }
        text += " ";
    }
    return text;
}

// The inline calculator over a long line (it runs on every edit): the time should grow with the
// line's length, not its square. The baseline is one bare walk over the same line's characters.
void BM_CalculatorLongLine(benchmark::State& state) {
    const std::string line = proseLine(static_cast<std::size_t>(state.range(0)), state.range(1));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            kestrova::calculator::InlineCalculatorEngine::evaluate({}, line, {}));
    }
}
BENCHMARK(BM_CalculatorLongLine)
    ->ArgNames({"kb", "parentheses"})
    ->ArgsProduct({{5, 10, 20, 40}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_CalculatorLongLineBaseline(benchmark::State& state) {
    const std::string line = proseLine(static_cast<std::size_t>(state.range(0)), state.range(1));
    for (auto _ : state) {
        std::size_t separators = 0;
        for (const char* p = line.c_str(); *p; p = g_utf8_next_char(p)) {
            separators += g_utf8_get_char(p) == ' ';
        }
        benchmark::DoNotOptimize(separators);
    }
}
BENCHMARK(BM_CalculatorLongLineBaseline)
    ->ArgNames({"kb", "parentheses"})
    ->ArgsProduct({{5, 10, 20, 40}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
