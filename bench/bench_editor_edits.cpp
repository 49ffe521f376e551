// One keystroke, one Enter and one undo on a 20 000-block note through the headless editor,
// beside a bare baseline: copying the note's block list once, which is what every edit cost
// when history kept whole snapshots. The goal is under 1 ms per keystroke and per undo, with
// history growing by what the edit touched.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "document/block_edit_requests.h"
#include "document/note_edit_commands.h"

namespace {

using namespace kestrova::thought_editor;

constexpr int kBlocks = 20000;

// Built the way the readers build a note (through mutableBlocks), as opening one does.
Document bigNote() {
    Document doc;
    auto& blocks = doc.mutableBlocks();
    blocks.reserve(kBlocks);
    for (int i = 0; i < kBlocks; ++i) {
        const std::string text = "Line " + std::to_string(i) + " of a long note, with some words.";
        if (i % 5 == 2) {
            blocks.push_back(makeTask(AttributedText::fromUtf8(text), i % 2 == 0));
        } else {
            blocks.push_back(makeParagraph(AttributedText::fromUtf8(text)));
        }
    }
    return doc;
}

// An editor with the note handlers and a clock that moves a second per edit, so every edit is
// an undo step of its own (the worst case for history size).
struct Fixture {
    Fixture() : editor(bigNote()) {
        installNoteEditHandlers(editor);
        editor.setClock([this] { return now += std::chrono::seconds(1); });
        id = editor.document().at(kBlocks / 2)->id;
    }
    RequestPtr keystroke(std::size_t offset) const {
        auto r = std::make_shared<InsertTextRequest>();
        r->position = {id, offset};
        r->text = "x";
        return r;
    }
    Editor editor;
    std::chrono::steady_clock::time_point now{};
    std::string id;
};

void BM_Keystroke20kBlocks(benchmark::State& state) {
    Fixture f;
    std::size_t offset = 0;
    for (auto _ : state) {
        f.editor.execute(f.keystroke(offset++ % 40));
    }
    state.counters["changes/step"] = static_cast<double>(f.editor.historyChangeCount()) /
                                     static_cast<double>(f.editor.historySize());
}
BENCHMARK(BM_Keystroke20kBlocks)->Unit(benchmark::kMicrosecond);

void BM_EnterThenBackspace20kBlocks(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        auto split = std::make_shared<SplitBlockRequest>();
        split->position = {f.id, 4};
        f.editor.execute(split);
        auto merge = std::make_shared<MergeBackwardRequest>();
        merge->nodeId = f.editor.selection()->extent.nodeId;
        f.editor.execute(merge);
    }
}
BENCHMARK(BM_EnterThenBackspace20kBlocks)->Unit(benchmark::kMicrosecond);

// Undo and redo of one keystroke, as a pair.
void BM_UndoRedoKeystroke20kBlocks(benchmark::State& state) {
    Fixture f;
    f.editor.execute(f.keystroke(0));
    for (auto _ : state) {
        f.editor.undo();
        f.editor.redo();
    }
}
BENCHMARK(BM_UndoRedoKeystroke20kBlocks)->Unit(benchmark::kMicrosecond);

// Undo and redo of a paste that added 200 blocks in the middle of the note.
void BM_UndoRedoPaste20kBlocks(benchmark::State& state) {
    Fixture f;
    auto caret = std::make_shared<ChangeSelectionRequest>();
    caret->selection = DocumentSelection::collapsed({f.id, 3});
    f.editor.execute(caret);
    auto paste = std::make_shared<PasteEditorTextAtSelectionRequest>();
    for (int i = 0; i < 200; ++i) {
        paste->text += "pasted line " + std::to_string(i) + "\n";
    }
    f.editor.execute(paste);
    for (auto _ : state) {
        f.editor.undo();
        f.editor.redo();
    }
}
BENCHMARK(BM_UndoRedoPaste20kBlocks)->Unit(benchmark::kMicrosecond);

// Select all and delete, then undo it: the largest edit a note of this size sees.
void BM_DeleteAllThenUndo20kBlocks(benchmark::State& state) {
    Fixture f;
    const auto& blocks = f.editor.document().blocks();
    auto all = std::make_shared<ChangeSelectionRequest>();
    all->selection = DocumentSelection{{blocks.front()->id, 0},
                                       {blocks.back()->id, blocks.back()->text.length()}};
    for (auto _ : state) {
        f.editor.execute(all);
        f.editor.execute(std::make_shared<DeleteSelectionRequest>());
        f.editor.undo();
    }
}
BENCHMARK(BM_DeleteAllThenUndo20kBlocks)->Unit(benchmark::kMillisecond);

// Heap held per undo step: 200 one-character edits, each its own step, on the 20 000-block
// note (snapshot history held two block lists per step, about 0.6 MB here).
void BM_HistoryBytesPerEdit20kBlocks(benchmark::State& state) {
    double perEdit = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Fixture f;
        f.editor.execute(f.keystroke(0));  // builds the id index outside the measurement
        state.ResumeTiming();
        const auto before = mallinfo2().uordblks;
        for (std::size_t i = 0; i < 200; ++i) {
            f.editor.execute(f.keystroke(i % 40));
        }
        perEdit = static_cast<double>(mallinfo2().uordblks - before) / 200.0;
    }
    state.counters["bytes/edit"] = perEdit;
}
BENCHMARK(BM_HistoryBytesPerEdit20kBlocks)->Unit(benchmark::kMillisecond)->Iterations(3);

// Baseline: one copy of the block list, the per-edit cost of snapshot history.
void BM_BaselineSnapshotCopy20kBlocks(benchmark::State& state) {
    const Document doc = bigNote();
    for (auto _ : state) {
        std::vector<BlockPtr> copy = doc.blocks();
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_BaselineSnapshotCopy20kBlocks)->Unit(benchmark::kMicrosecond);

}  // namespace
