// The board model: which notes become cards and when they are done, columns by folder in
// code-unit order, the card order, the completion memory and the drag and pin rules.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "features/todos/logic/todo_board.h"
#include "features/todos/logic/todo_board_rules.h"

namespace kestrova::todos {
namespace {

// A body JSON with one checklist op per item: 'x' checked, 'o' unchecked, 'c' cancelled.
std::string checklist(std::string_view items) {
    // A JSON array rather than an object, since the result is serialised as {"ops": [...]}. An
    // empty `items` gives a valid body with no ops.
    nlohmann::json ops = nlohmann::json::array();
    for (char c : items) {
        nlohmann::json attrs = {{"list", c == 'x' ? "checked" : "unchecked"}};
        // A cancelled item is also "unchecked"; the extra flag is what takes it out of the counts,
        // so "cc" totals 0 while "xo" totals 2.
        if (c == 'c') {
            attrs["taskCancelled"] = true;
        }
        ops.push_back({{"insert", "item"}});
        // The list attributes sit on the newline insert that ends the item, not on its text, so
        // each item takes two ops.
        ops.push_back({{"insert", "\n"}, {"attributes", attrs}});
    }
    return nlohmann::json{{"ops", ops}}.dump();
}

// Makes a note with no folder, pin, due date or completion time set here; tests add those
// afterwards. Without `body` there is no checklist, so `isTask` and `status` alone decide the
// card.
db::Thought note(std::int64_t id, bool isTask, std::string status = "open",
                 std::optional<std::string> body = std::nullopt) {
    db::Thought t;
    t.id = id;
    t.isTask = isTask;
    t.status = std::move(status);
    t.bodyFormat = "superdoc";
    t.bodyJson = std::move(body);
    // Time grows with the id, so a note with a higher id is newer: note 2 is created at 1002, note
    // 1 at 1001. The "newer open first" case rests on this.
    t.createdAt = DateTime::fromSeconds(1000 + id);
    t.updatedAt = t.createdAt;
    return t;
}

db::River river(std::int64_t id, std::string name) {
    db::River r;
    r.id = id;
    r.name = std::move(name);
    return r;
}

TEST(TodoBoardModel, CardsAndTheDoneRule) {
    struct Case {
        const char* what;
        db::Thought thought;
        bool onBoard;
        bool isDone;
        int done, total;
    };
    // The checklist is the same as that of note 5, which does become a card, so the format alone
    // makes the difference.
    db::Thought markdown = note(7, false, "open", checklist("xo"));
    markdown.bodyFormat = "markdown";
    const Case cases[] = {
        {"checklist 3 of 3 beats status open", note(1, true, "open", checklist("xxx")), true, true,
         3, 3},
        {"checklist 2 of 3 beats status done", note(2, true, "done", checklist("xxo")), true, false,
         2, 3},
        {"all items cancelled: the task's status decides", note(3, true, "done", checklist("cc")),
         true, true, 0, 0},
        {"all cancelled and not a task: off the board", note(4, false, "done", checklist("cc")),
         false, false, 0, 0},
        {"plain note with a checklist", note(5, false, "open", checklist("xo")), true, false, 1, 2},
        {"task with another status is open", note(6, true, "waiting"), true, false, 0, 0},
        {"another body format never counts", markdown, false, false, 0, 0},
        {"unparsable body JSON", note(8, false, "open", std::string("  {oops")), false, false, 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto card = kanbanCardOf(c.thought);
        // Stops the whole test at the first mismatch, so later cases do not run; the checks inside
        // the block below let the other cases go on.
        ASSERT_EQ(card.has_value(), c.onBoard);
        if (card) {
            EXPECT_EQ(card->isDone, c.isDone);
            EXPECT_EQ(card->stats.done, c.done);
            EXPECT_EQ(card->stats.total, c.total);
            // Cancelled items do not count towards the total, so the "cc" task has no checklist
            // although its body holds two items.
            EXPECT_EQ(card->hasChecklist, c.total > 0);
        }
    }
}

// Code-unit order puts "Zeta" (Z is 0x5A) before "alpha" (a is 0x61), and the first unit of
// "Émile" lies above both. "Aardvark" would lead by name, but its only card is done, so it goes
// last.
TEST(TodoBoardModel, ColumnsByFolderInCodeUnitOrderWithFinishedColumnsLast) {
    std::vector<db::Thought> notes;
    auto add = [&](std::int64_t id, std::optional<std::int64_t> riverId, bool done) {
        auto t = note(id, true, done ? "done" : "open");
        t.riverId = riverId;
        notes.push_back(t);
    };
    add(1, 10, false);            // "alpha"
    add(2, 11, false);            // "Zeta"
    add(3, std::nullopt, false);  // no folder: "Inbox"
    add(4, 99, false);            // folder missing from the list: also "Inbox"
    add(5, 12, true);             // "Aardvark", every card done
    add(6, 13, false);            // "Émile": beyond ASCII sorts after every ASCII name
    const std::vector<db::River> rivers = {river(10, "alpha"), river(11, "Zeta"),
                                           river(12, "Aardvark"), river(13, "Émile")};
    // Starts empty, so card 5 is already done when first seen and its column counts as finished.
    CompletionMemory memory;
    const auto columns = buildKanbanBoard(notes, rivers, memory);
    std::vector<std::string> names;
    for (const auto& c : columns) {
        names.push_back(columnDisplayName(c));
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"Inbox", "Inbox", "Zeta", "alpha", "Émile", "Aardvark"}));
    EXPECT_NE(columns[0].riverId, columns[1].riverId);  // two columns, one name
    EXPECT_TRUE(columns.back().finished);
    // A plain note without a checklist is no card, and folders without cards make no column, so
    // the board is empty although four folders are passed.
    EXPECT_TRUE(buildKanbanBoard({note(9, false)}, rivers, memory).empty());
}

// Most pairs are set up so that a later rule would give the opposite order: in "due before no due"
// card 2 is newer, yet card 1 comes first because it has a due date.
TEST(TodoBoardModel, CardOrderPinnedThenOpenThenDueThenNewest) {
    auto pinned = [](std::int64_t id, std::int64_t at) {
        // The optional is dereferenced unchecked, which holds because a task note always becomes a
        // card in the cases above.
        auto c = *kanbanCardOf(note(id, true));
        c.thought.pinnedAt = DateTime::fromSeconds(at);
        return c;
    };
    auto open = [](std::int64_t id) { return *kanbanCardOf(note(id, true)); };
    auto done = [](std::int64_t id, std::optional<std::int64_t> completed) {
        auto c = *kanbanCardOf(note(id, true, "done"));
        // Update times also grow with the id: 5001 for card 1, 5002 for card 2. Completion times
        // 9000 and 8000 reverse that order, and without them card 2 comes first.
        c.thought.updatedAt = DateTime::fromSeconds(5000 + id);
        if (completed) {
            c.thought.completedAt = DateTime::fromSeconds(*completed);
        }
        return c;
    };
    auto due = [&](std::int64_t id, std::int64_t at) {
        auto c = open(id);
        c.thought.dueDate = DateTime::fromSeconds(at);
        return c;
    };
    struct Case {
        const char* what;
        KanbanCardItem first, second;
    };
    const Case cases[] = {
        {"pinned before unpinned", pinned(1, 10), open(2)},
        {"later pin first", pinned(1, 20), pinned(2, 10)},
        {"pinned done before unpinned open",
         [&] {
             auto c = pinned(1, 10);
             // Set on the finished card only; the status in its note stays "open".
             c.isDone = true;
             return c;
         }(),
         open(2)},
        {"open before done", open(1), done(2, 9999)},
        {"due before no due", due(1, 500), open(2)},
        {"earlier due first", due(2, 100), due(1, 500)},
        {"newer open first", open(2), open(1)},
        {"done by completion time", done(1, 9000), done(2, 8000)},
        {"done without completion falls back to the update time", done(2, std::nullopt),
         done(1, std::nullopt)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_LT(compareKanbanItems(c.first, c.second), 0);
        // The swapped pair must give the opposite sign, as sorting needs a consistent order.
        EXPECT_GT(compareKanbanItems(c.second, c.first), 0);
    }
}

TEST(TodoBoardModel, CompletionMemoryKeepsCardsDoneWhileOpenAmongTheActive) {
    CompletionMemory memory;
    // The same memory is passed to each call, so every board depends on those built before it and
    // the calls cannot be reordered. No note has a folder, so all cards share one column.
    auto board = [&](std::vector<db::Thought> notes) {
        return buildKanbanBoard(notes, {}, memory);
    };
    auto active = [&](const std::vector<KanbanColumn>& columns) {
        std::vector<std::int64_t> ids;
        // Reads the memory as the latest board call left it, so it must run before the next board
        // is built.
        for (const auto& c : splitColumn(columns.at(0), memory.justCompleted).active) {
            ids.push_back(c.thought.id);
        }
        return ids;
    };
    // Done when first seen: not marked, so it is finished.
    auto cols = board({note(1, true), note(2, true, "done")});
    EXPECT_EQ(active(cols), std::vector<std::int64_t>{1});

    // Turning done while shown keeps it active, after the open ones.
    cols = board({note(1, true, "done"), note(2, true, "done"), note(3, true)});
    // Card 1 was open on the previous board and is marked; card 2 was done on both, so it stays
    // finished.
    EXPECT_EQ(active(cols), (std::vector<std::int64_t>{3, 1}));

    // Pinned: leaves the memory; unpinned again it is finished.
    auto pinnedNote = note(1, true, "done");
    pinnedNote.pinnedAt = DateTime::fromSeconds(1);
    board({pinnedNote, note(3, true)});
    EXPECT_FALSE(memory.justCompleted.contains(1));
    // Card 1 was done while pinned too, so unpinning is no change from open to done and does not
    // mark it again.
    cols = board({note(1, true, "done"), note(3, true)});
    EXPECT_EQ(active(cols), std::vector<std::int64_t>{3});

    // Leaving the board forgets it; coming back it is first seen.
    board({note(4, true)});
    board({note(4, true, "done")});
    EXPECT_TRUE(memory.justCompleted.contains(4));
    board({note(3, true)});
    EXPECT_TRUE(memory.justCompleted.empty());
    // The last known state must go as well: an old "open" kept here would make a card that returns
    // done look newly completed.
    EXPECT_FALSE(memory.lastDoneById.contains(4));
    cols = board({note(3, true), note(4, true, "done")});
    EXPECT_EQ(active(cols), std::vector<std::int64_t>{3});
}

TEST(TodoBoardRules, LabelsToastsAndPayload) {
    auto blank = note(1, true);
    blank.title = "  ";
    EXPECT_EQ(cardTitle(blank), "Untitled");
    // The drag label has its own fallback for a blank title, different from the card's "Untitled".
    EXPECT_EQ(dragPayloadOf(blank, false).label, "Thought");
    auto titled = note(2, true);
    titled.title = " Buy milk ";
    titled.riverId = 5;
    titled.pinnedAt = DateTime::fromSeconds(3);
    EXPECT_EQ(taskDoneToast(cardTitle(titled)), "Task \"Buy milk\" done");
    EXPECT_EQ(movedToast("Buy milk", "Inbox"), "Moved \"Buy milk\" to Inbox");

    const auto payload = dragPayloadOf(titled, true);
    EXPECT_EQ(decodeDragPayload(encodeDragPayload(payload)), payload);
    // A missing folder must survive the round trip as missing, not turn into an id such as 0.
    EXPECT_EQ(decodeDragPayload(encodeDragPayload(dragPayloadOf(blank, false)))->riverId,
              std::nullopt);
    EXPECT_FALSE(decodeDragPayload("file:///tmp/x").has_value());
    // The right kind alone is not enough; a payload without its other fields is refused.
    EXPECT_FALSE(decodeDragPayload(R"({"kind":"kanban-thought"})").has_value());

    // A column refuses a card that is already in it. This holds for the column without a folder
    // too: it takes the card from folder 5 but refuses the one that has no folder.
    EXPECT_FALSE(columnAcceptsDrop(payload, 5));
    EXPECT_TRUE(columnAcceptsDrop(payload, std::nullopt));
    EXPECT_FALSE(columnAcceptsDrop(dragPayloadOf(blank, false), std::nullopt));
}

// The heights fit a fifth of the input held between 72 and 150: 200 would give 40 and is raised to
// 72, 500 gives 100, and 2000 would give 400 and is cut to 150.
TEST(TodoBoardRules, PinZoneSizeAndHotLine) {
    EXPECT_EQ(pinZoneHeight(200), 72);
    EXPECT_EQ(pinZoneHeight(500), 100);
    EXPECT_EQ(pinZoneHeight(2000), 150);

    struct Case {
        double c, h;
        bool pinHot, unpinHot;
    };
    // With 500 the zone is 100 high. Exactly 100 sets both flags, 101 only the unpin flag, and
    // values beyond either end, -40 and 900, still set one.
    for (const Case& k :
         {Case{10, 500, true, false}, Case{100, 500, true, true}, Case{101, 500, false, true},
          Case{-40, 500, true, false}, Case{900, 500, false, true}}) {
        SCOPED_TRACE(k.c);
        EXPECT_EQ(pinZoneFlags(k.c, k.h), (PinZoneFlags{k.pinHot, k.unpinHot}));
    }
    // Without a height there are no flags at all, which differs from a result with both flags
    // false.
    EXPECT_FALSE(pinZoneFlags(10, 0).has_value());

    const PinZoneFlags top{true, false}, low{false, true};
    // The first argument says whether a column took the drop, the second whether the card is
    // already pinned.
    EXPECT_EQ(dropPinAction(false, false, top), DropPinAction::pin);
    EXPECT_EQ(dropPinAction(false, true, top), DropPinAction::none);  // stays pinned
    EXPECT_EQ(dropPinAction(false, true, low), DropPinAction::unpin);
    EXPECT_EQ(dropPinAction(true, false, top), DropPinAction::none);  // a column took it
}

// Without a date the chip shows only its name; with one it adds month and day, without leading
// zeros or the year. The dates are built in local time, so the expected text does not depend on
// the machine's time zone.
TEST(TodoBoardRules, DateChipLabels) {
    EXPECT_EQ(dateChipLabel(DateChip::due, std::nullopt), "Due");
    EXPECT_EQ(dateChipLabel(DateChip::start, DateTime::localFrom(2024, 3, 7, 12)), "Start 3/7");
    EXPECT_EQ(dateChipLabel(DateChip::end, DateTime::localFrom(2024, 12, 25, 12)), "End 12/25");
}

}  // namespace
}  // namespace kestrova::todos
