// A paste of many lines into a long note: the blocks land in order where the caret was, every
// one is found by its id, the events name where each stands, and undo takes it back as one step.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/conversions.h"
#include "edit_fixture.h"

namespace kestrova::thought_editor {
namespace {

using namespace testing;

// A run this long is filed on a thread of its own.
constexpr std::size_t kMaxShiftsForTest = 4096;

std::string linesText(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "line " + std::to_string(i) + " of the pasted text\n";
    }
    return text;
}

TEST(LargePaste, ManyLinesIntoTheMiddleOfALongNoteLandInOrderAndUndoInOneStep) {
    constexpr int kNote = 3000;
    constexpr int kLines = 40000;  // past the size that builds the lines on several threads
    std::vector<BlockPtr> blocks;
    for (int i = 0; i < kNote; ++i) {
        blocks.push_back(para("n" + std::to_string(i)));
    }
    EditFixture f(std::move(blocks));
    const auto before = f.editor.document().blocks();
    f.caret(1500, 2);  // inside "n1500"
    const std::size_t steps = f.editor.historySize();
    f.editor.execute(
        request<PasteEditorTextAtSelectionRequest>([&](PasteEditorTextAtSelectionRequest& r) {
            r.text = linesText(kLines);
            r.parseMarkdown = true;
        }));

    const Document& doc = f.editor.document();
    ASSERT_EQ(doc.size(), static_cast<std::size_t>(kNote + kLines - 1));
    EXPECT_EQ(f.at(1499)->text.toUtf8(), "n1499");
    EXPECT_EQ(f.at(1500)->text.toUtf8(), "n1line 0 of the pasted text");
    EXPECT_EQ(f.at(1500)->id, before[1500]->id);  // the target keeps its place and id
    for (int i = 1; i + 1 < kLines; ++i) {
        ASSERT_EQ(f.at(1500 + i)->text.toUtf8(),
                  "line " + std::to_string(i) + " of the pasted text")
            << i;
    }
    // The last line takes the rest of the target; the caret stays between them.
    const std::size_t last = 1500 + kLines - 1;
    EXPECT_EQ(f.at(last)->text.toUtf8(), "line 39999 of the pasted text500");
    EXPECT_EQ(f.at(last + 1)->text.toUtf8(), "n1501");
    EXPECT_EQ(f.caretPosition(), (DocumentPosition{f.id(last), 29}));

    std::set<std::string> ids;
    for (std::size_t i = 0; i < doc.size(); ++i) {
        ASSERT_EQ(doc.indexOf(doc.at(i)->id), i);
        ids.insert(doc.at(i)->id);
    }
    EXPECT_EQ(ids.size(), doc.size());

    // A view patches its rows in event order by these indexes.
    ASSERT_EQ(f.batches.size(), 1u);
    std::size_t inserted = 0;
    for (const auto& e : f.batches[0]) {
        if (e.type == ChangeType::NodeInserted) {
            ASSERT_EQ(doc.at(e.index)->id, e.nodeId);
            ++inserted;
        }
    }
    EXPECT_EQ(inserted, static_cast<std::size_t>(kLines - 1));  // the first line joins the target

    EXPECT_EQ(f.editor.historySize(), steps + 1);
    const auto after = doc.blocks();
    f.editor.undo();
    EXPECT_EQ(f.editor.document().blocks(), before);  // the very blocks
    EXPECT_EQ(f.editor.document().indexOf(before[2999]->id), 2999u);
    f.editor.redo();
    EXPECT_EQ(f.editor.document().blocks(), after);
    EXPECT_EQ(f.editor.document().indexOf(after.back()->id), after.size() - 1);
}

TEST(LargePaste, APastedDocumentsIdsThatClashAreRenewedTheFirstRepeatKeepsItsOwn) {
    EditFixture f({para("ab"), para("cd")});
    const std::string taken = f.id(1);
    f.caret(0, 1);
    auto again = para("y");
    auto r = std::make_shared<PasteEditorDocumentAtSelectionRequest>();
    r->document =
        Document({withId(*para("x"), taken), again, withId(*para("z"), again->id), para("w")});
    f.editor.execute(r);
    ASSERT_EQ(f.shape().size(), 5u);
    std::set<std::string> ids;
    for (std::size_t i = 0; i < 5; ++i) {
        ids.insert(f.id(i));
    }
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_EQ(f.id(4), taken);  // the note's own block keeps its id
    EXPECT_EQ(f.id(1), again->id);
    EXPECT_NE(f.id(2), again->id);
}

TEST(LargePaste, PlainLinesBuiltOnSeveralThreadsKeepTheirOrder) {
    const Document doc = documentFromPastedMarkdown(linesText(70000));
    ASSERT_EQ(doc.size(), 70000u);
    std::set<std::string> ids;
    for (std::size_t i = 0; i < doc.size(); ++i) {
        ASSERT_EQ(doc.at(i)->text.toUtf8(), "line " + std::to_string(i) + " of the pasted text");
        ASSERT_EQ(doc.at(i)->blockType(), "paragraph");
        ids.insert(doc.at(i)->id);
    }
    EXPECT_EQ(ids.size(), doc.size());

    // A markdown line in the last thread's part sends all of it to the reader.
    const Document marked = documentFromPastedMarkdown(linesText(36000) + "# heading\nafter");
    ASSERT_EQ(marked.size(), 36002u);
    EXPECT_EQ(marked.at(36000)->blockType(), "header1");
    EXPECT_EQ(marked.at(36001)->text.toUtf8(), "after");

    // A last line longer than a thread's share: the later parts are empty, nothing is lost.
    const std::string longLine(1 << 20, 'x');
    const Document tail = documentFromPastedMarkdown("first\nsecond\n" + longLine);
    ASSERT_EQ(tail.size(), 3u);
    EXPECT_EQ(tail.at(1)->text.toUtf8(), "second");
    EXPECT_EQ(tail.at(2)->text.length(), longLine.size());
}

TEST(DocumentIdIndex, FindsABlockReplacedUnderItsOwnIdOnceTheOldOneIsGone) {
    Document doc({para("a"), para("b"), para("c")});
    const std::string id = doc.at(1)->id;
    ASSERT_EQ(doc.indexOf(id), 1u);                      // builds the index
    doc.replace(1, withText(*doc.at(1), styled("b2")));  // the old block is freed here
    for (int i = 0; i < 100; ++i) {
        doc.replace(1, withText(*doc.at(1), styled("b" + std::to_string(i))));
    }
    doc.insert(0, para("front"));
    EXPECT_EQ(doc.indexOf(id), 2u);
    doc.remove(2);
    EXPECT_FALSE(doc.indexOf(id));
    EXPECT_EQ(doc.indexOf(doc.at(2)->id), 2u);
}

// A long run's ids are filed on a thread: every lookup after it, through edits on both sides of
// it and inside it, answers as a scan from the front would.
TEST(DocumentIdIndex, ALongRunFiledOnAThreadAnswersAsAScanThroughEditsAroundIt) {
    auto scan = [](const Document& doc, const std::string& id) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < doc.size(); ++i) {
            if (doc.at(i)->id == id) {
                return i;
            }
        }
        return std::nullopt;
    };
    std::vector<BlockPtr> note;
    for (int i = 0; i < 200; ++i) {
        note.push_back(para("n" + std::to_string(i)));
    }
    Document doc(note);
    ASSERT_EQ(doc.indexOf(note[10]->id), 10u);  // builds the index
    std::vector<BlockPtr> run;
    for (int i = 0; i < 20000; ++i) {
        run.push_back(para("r" + std::to_string(i)));
    }
    std::vector<std::string> ids;
    for (const auto* blocks : {&note, &run}) {
        for (const auto& b : *blocks) {
            ids.push_back(b->id);
        }
    }
    const std::string removedFromRun = run[5000]->id;
    const std::string removedBefore = note[3]->id;
    const std::string renamed = run[7000]->id;
    const BlockPtr taken = run[9000];
    struct Step {
        const char* what;
        std::function<void()> edit;
    };
    const std::vector<Step> steps{
        {"the run goes in mid-note", [&] { doc.insertRun(100, run); }},
        {"a block in front of it", [&] { doc.insert(0, para("front")); }},
        {"a block of the run goes", [&] { doc.remove(*scan(doc, removedFromRun)); }},
        {"a block before the run goes", [&] { doc.remove(*scan(doc, removedBefore)); }},
        {"a run block under a new id",
         [&] { doc.replace(*scan(doc, renamed), withId(*run[7000], "renamed")); }},
        {"a run block replaced under its own id",
         [&] { doc.replace(*scan(doc, run[8000]->id), withText(*run[8000], styled("new"))); }},
        {"a run block taken out and put back elsewhere",
         [&] {
             doc.remove(*scan(doc, taken->id));
             doc.insert(5, taken);
         }},
        {"a second run at the end", [&] {
             std::vector<BlockPtr> more;
             for (int i = 0; i < 5000; ++i) {
                 more.push_back(para("m" + std::to_string(i)));
                 ids.push_back(more.back()->id);
             }
             doc.insertRun(doc.size(), more);
             // Straight away, while its thread may still be filing it.
             doc.remove(doc.size() - 1);
             doc.replace(doc.size() - 2, withText(*more[4998], styled("m4998 again")));
         }}};
    ids.push_back("renamed");
    for (const auto& step : steps) {
        step.edit();
        // Where a scan from the front finds each id.
        std::unordered_map<std::string, std::size_t> first;
        for (std::size_t i = doc.size(); i-- > 0;) {
            first[doc.at(i)->id] = i;
        }
        for (std::size_t k = 0; k < ids.size(); ++k) {
            const auto it = first.find(ids[k]);
            const auto expected =
                it == first.end() ? std::nullopt : std::optional<std::size_t>(it->second);
            ASSERT_EQ(doc.indexOf(ids[k]), expected) << step.what << ", id " << k;
        }
    }

    // A run that repeats an id: the first in the note wins, as a scan finds.
    Document twice({para("a")});
    ASSERT_TRUE(twice.indexOf(twice.at(0)->id));
    std::vector<BlockPtr> repeats(kMaxShiftsForTest, nullptr);
    for (auto& b : repeats) {
        b = para("x");
    }
    repeats.back() = withId(*repeats.back(), repeats[100]->id);
    twice.insertRun(1, repeats);
    // A pasted run's ids are fresh; one that repeats an id is found as a scan finds it once the
    // run is filed (a lookup inside it waits for that).
    EXPECT_EQ(twice.indexOf(repeats[2000]->id), 2001u);
    EXPECT_EQ(twice.indexOf(repeats[100]->id), 101u);
    EXPECT_EQ(twice.indexOf(repeats.back()->id), 101u);
    // A document going right after a long run waits for its thread, nothing more.
    {
        Document gone(std::vector<BlockPtr>{para("g")});
        ASSERT_TRUE(gone.indexOf(gone.at(0)->id));
        gone.insertRun(1, run);
    }
}

// A paste whose text was read ahead (as the view does on a thread) lands as the paste that
// reads it then: the same note, events and one undo step; in a code block it reads the text.
TEST(LargePaste, APastedTextReadAheadLandsAsTheTextItWasReadFrom) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t target;  // block of the caret in a note of "ab", code "cd", "ef"
        std::size_t offset;
    };
    const std::vector<Case> cases{
        {"many lines inside a line", linesText(6000), 0, 1},
        {"lines with markdown at a line's end", "# head\n- item\nplain\n", 2, 2},
        {"one line", "single", 0, 0},
        {"into a code block", "x\ny\nz", 1, 1},
    };
    for (const auto& c : cases) {
        const std::vector<BlockPtr> note{para("ab"), para("cd", "code"), para("ef")};
        EditFixture read(note);
        EditFixture ahead(note);
        read.caret(c.target, c.offset);
        ahead.caret(c.target, c.offset);
        auto paste = [&](EditFixture& f, bool prepared) {
            f.editor.execute(request<PasteEditorTextAtSelectionRequest>(
                [&](PasteEditorTextAtSelectionRequest& r) {
                    r.text = c.text;
                    r.parseMarkdown = true;
                    if (prepared) {
                        r.prepared = prepareTextPaste(c.text);
                    }
                }));
        };
        paste(read, false);
        paste(ahead, true);
        ASSERT_EQ(ahead.shape(), read.shape()) << c.what;
        ASSERT_EQ(ahead.batches.size(), 1u) << c.what;
        const auto& events = ahead.batches[0];
        ASSERT_EQ(events.size(), read.batches[0].size()) << c.what;
        for (std::size_t i = 0; i < events.size(); ++i) {
            ASSERT_EQ(events[i].type, read.batches[0][i].type) << c.what << " " << i;
            ASSERT_EQ(events[i].index, read.batches[0][i].index) << c.what << " " << i;
            if (events[i].type == ChangeType::NodeInserted) {
                ASSERT_EQ(ahead.id(events[i].index), events[i].nodeId) << c.what << " " << i;
            }
        }
        EXPECT_EQ(ahead.editor.historySize(), read.editor.historySize()) << c.what;
        ahead.editor.undo();
        EXPECT_EQ(ahead.editor.document().blocks(), note) << c.what;
        ahead.editor.redo();
        EXPECT_EQ(ahead.shape(), read.shape()) << c.what;
    }

    // A request run twice: its blocks were taken by the first run, the second reads the text.
    EditFixture f({para("ab")});
    f.caret(0, 1);
    auto r = std::make_shared<PasteEditorTextAtSelectionRequest>();
    r->text = "one\ntwo";
    r->parseMarkdown = true;
    r->prepared = prepareTextPaste(r->text);
    f.editor.execute(r);
    f.editor.execute(r);
    ASSERT_EQ(f.editor.document().size(), 3u);
    EXPECT_EQ(f.at(0)->text.toUtf8(), "aone");
    EXPECT_EQ(f.at(1)->text.toUtf8(), "twoone");
    EXPECT_EQ(f.at(2)->text.toUtf8(), "twob");
}

// What a listener is told of a long paste's inserts: one run naming them all, where they stand
// and whether any is code; none when an edit after the run moved its blocks, or when an edit ran
// by a listener before it moved them.
struct RunsSeen {
    std::vector<InsertedRun> runs;
    std::vector<ChangeEvent> events;
};

RunsSeen runsOfPaste(EditFixture& f, const std::string& text, bool prepared) {
    RunsSeen seen;
    const int id = f.editor.addListener([&](const std::vector<ChangeEvent>& events) {
        const auto runs = f.editor.insertedRuns();
        seen.runs.assign(runs.begin(), runs.end());
        seen.events = events;
    });
    f.editor.execute(
        request<PasteEditorTextAtSelectionRequest>([&](PasteEditorTextAtSelectionRequest& r) {
            r.text = text;
            r.parseMarkdown = true;
            if (prepared) {
                r.prepared = prepareTextPaste(text);
            }
        }));
    f.editor.removeListener(id);
    return seen;
}

TEST(LargePaste, ALongPasteIsToldAsOneRunOfItsInserts) {
    struct Case {
        const char* what;
        std::string text;
        bool prepared;
        std::size_t runs;
        bool anyCode;
    };
    const std::vector<Case> cases{
        {"plain lines", linesText(3000), false, 1, false},
        {"plain lines read ahead", linesText(3000), true, 1, false},
        {"lines with a code block among them",
         linesText(1500) + "```\ncode\n```\n" + linesText(1500), true, 1, true},
        {"a short paste", linesText(40), false, 0, false},
    };
    for (const auto& c : cases) {
        EditFixture f({para("ab"), para("cd"), para("ef")});
        f.caret(1, 1);
        const RunsSeen seen = runsOfPaste(f, c.text, c.prepared);
        ASSERT_EQ(seen.runs.size(), c.runs) << c.what;
        EXPECT_TRUE(f.editor.insertedRuns().empty()) << c.what;  // only while told
        if (c.runs == 0) {
            continue;
        }
        const InsertedRun& run = seen.runs[0];
        EXPECT_EQ(run.anyCode, c.anyCode) << c.what;
        EXPECT_FALSE(run.anyTable) << c.what;
        // Every insert of the paste is in the run, in order, at the place it names.
        std::size_t inserts = 0;
        for (const auto& e : seen.events) {
            inserts += e.type == ChangeType::NodeInserted ? 1 : 0;
        }
        EXPECT_EQ(run.count, inserts) << c.what;
        EXPECT_EQ(run.index, 2u) << c.what;
        ASSERT_LE(run.firstEvent + run.count, seen.events.size()) << c.what;
        for (std::size_t k = 0; k < run.count; ++k) {
            const ChangeEvent& e = seen.events[run.firstEvent + k];
            ASSERT_EQ(e.type, ChangeType::NodeInserted) << c.what << " " << k;
            ASSERT_EQ(e.index, run.index + k) << c.what << " " << k;
            ASSERT_EQ(f.id(run.index + k), e.nodeId) << c.what << " " << k;
        }
    }
}

struct MovingRequest : EditRequest {};

TEST(LargePaste, ARunIsNotToldWhenItsBlocksMovedAfterIt) {
    // An insert or removal after the run in the same transaction moves its blocks.
    EditFixture f({para("ab"), para("cd")});
    f.editor.prependHandlers({[](Editor&, const EditRequest& r) -> CommandPtr {
        class Moving : public EditCommand {
          public:
            void execute(EditContext& c) override {
                std::vector<BlockPtr> run;
                for (std::size_t i = 0; i < EditContext::kLongRun; ++i) {
                    run.push_back(para("r"));
                }
                c.insertNodes(1, std::move(run), nullptr, 0, true);
                c.removeNodeAt(0);
            }
        };
        return dynamic_cast<const MovingRequest*>(&r) ? std::make_unique<Moving>() : nullptr;
    }});
    std::optional<std::size_t> runsTold;
    f.editor.addListener([&](const auto&) { runsTold = f.editor.insertedRuns().size(); });
    f.editor.execute(std::make_shared<MovingRequest>());
    EXPECT_EQ(runsTold, 0u);
    EXPECT_EQ(f.editor.document().size(), EditContext::kLongRun + 1);

    // A listener told first runs an edit of its own: the listeners after it are told no run.
    EditFixture g({para("ab"), para("cd")});
    g.caret(0, 1);
    bool nested = false;
    std::vector<std::size_t> told;  // per batch
    g.editor.addListener([&](const auto&) {
        if (!nested) {
            nested = true;
            g.editor.execute(request<DeleteNodeRequest>(
                [&](DeleteNodeRequest& r) { r.nodeId = g.editor.document().at(0)->id; }));
        }
    });
    const RunsSeen seen = runsOfPaste(g, linesText(3000), false);
    EXPECT_TRUE(nested);
    EXPECT_GT(seen.events.size(), 3000u);  // the paste's own batch, told after the edit's
    EXPECT_TRUE(seen.runs.empty());
}

}  // namespace
}  // namespace kestrova::thought_editor
