// The note actions menu: its buttons per kind of note, its summaries, sizes and dialog words as
// tables, and the flows on a real database: pin, archive with undo, and delete with undo that
// brings back the calendar link and leaves an archived note archived.
#include <gtest/gtest.h>

#include "editor_state_support.h"
#include "features/thought_editor/state/note_action_flows.h"
#include "notes/repositories/insights_repository.h"

namespace kestrova::thought_editor {
namespace {

// Reduces the buttons to their labels in order, so one comparison checks which buttons exist,
// their wording and their order.
std::vector<std::string> labels(const std::vector<NoteActionButton>& buttons) {
    std::vector<std::string> out;
    for (const auto& b : buttons) {
        out.push_back(b.label);
    }
    return out;
}

TEST(NoteActions, ButtonsPerKindOfNote) {
    // The actions that count as having a handler. Neither "Process" nor "AI-format" is covered by
    // this set, and the first check on "Process" relies on that gap.
    const std::set<NoteAction> wired{NoteAction::pin,     NoteAction::sensitive,
                                     NoteAction::archive, NoteAction::remove,
                                     NoteAction::share,   NoteAction::starMap};
    NoteActionsFacts plain;
    plain.showStarMap = true;
    // The indices used further down follow this order: 0 Process, 1 Pin, 2 Sensitive, 3 Archive, 6
    // Star map. A button added in the middle shifts them, so the later cases have to move with it.
    auto buttons = noteActionButtons(plain, wired);
    EXPECT_EQ(labels(buttons), (std::vector<std::string>{"Process", "Pin", "Sensitive", "Archive",
                                                         "Delete", "Share", "Star map"}));
    EXPECT_FALSE(buttons[0].enabled);  // no action wired: shown disabled
    EXPECT_TRUE(buttons[6].enabled);

    NoteActionsFacts folder = plain;  // in a sensitive folder, not flagged itself
    // Sensitivity inherited from the folder leaves the label as it is but shows the button
    // selected, with a tooltip giving the reason. It also blocks the star map, even though that
    // action is wired.
    folder.folderSensitive = true;
    buttons = noteActionButtons(folder, wired);
    EXPECT_EQ(buttons[2].label, "Sensitive");
    EXPECT_TRUE(buttons[2].selected);
    EXPECT_EQ(buttons[2].tooltip, "Already sensitive: its folder is sensitive.");
    EXPECT_FALSE(buttons[6].enabled);
    EXPECT_EQ(buttons[6].tooltip, "Sensitive thoughts are hidden from the star map");

    // The two flags act independently: pinned turns "Pin" into "Unpin", archived turns "Archive"
    // into "Restore". Archiving has its own star map tooltip, different from the one for sensitive
    // notes.
    NoteActionsFacts archived = plain;
    archived.archived = true;
    archived.pinned = true;
    buttons = noteActionButtons(archived, wired);
    EXPECT_EQ(buttons[1].label, "Unpin");
    EXPECT_EQ(buttons[3].label, "Restore");
    EXPECT_EQ(buttons[6].tooltip, "Archived thoughts are not on the star map");

    // A source pane has a shorter list. The star map is missing although showStarMap is set and
    // the action is wired, and Pin, Sensitive and Archive are gone too. "Remove" and "Delete" are
    // separate entries here.
    NoteActionsFacts source;
    source.isSourcePane = true;
    source.aiFormatAvailable = true;
    source.isInsightSource = true;
    source.showStarMap = true;
    EXPECT_EQ(labels(noteActionButtons(source, wired)),
              (std::vector<std::string>{"AI-format", "Remove", "Delete", "Share"}));

    // folderSensitive means that the note is sensitive through its folder alone. River 4 is in the
    // set, so the first call gives true; passing true as the last argument, or flagging the note
    // itself, turns it off again.
    db::Thought note;
    note.riverId = 4;
    EXPECT_TRUE(noteActionsFacts(note, {4}, false).folderSensitive);
    EXPECT_FALSE(noteActionsFacts(note, {4}, true).folderSensitive);
    note.isSensitive = true;
    EXPECT_FALSE(noteActionsFacts(note, {4}, false).folderSensitive);
}

TEST(NoteActions, TextsAndSizes) {
    // A count of 0 has two meanings, told apart by the loading flag: still unknown, or known to be
    // none.
    EXPECT_EQ(backlinksSummary(0, true), "Loading backlinks...");
    EXPECT_EQ(backlinksSummary(0, false), "No backlinks yet");
    EXPECT_EQ(backlinksSummary(1, false), "1 linking thought");
    EXPECT_EQ(backlinksSummary(3, false), "3 linking thoughts");

    // The width is the second argument less 24, held within limits: 300 gives 276, while 1000
    // would give 976 and stops at 380.
    EXPECT_DOUBLE_EQ(thoughtActionsPanelSize(240, 300, 800, 500).width, 276);
    EXPECT_DOUBLE_EQ(thoughtActionsPanelSize(240, 1000, 800, 500).width, 380);
    // Here 250 less 24 would be 226, which is below the first argument, so the width is raised to
    // that 280.
    EXPECT_DOUBLE_EQ(thoughtActionsPanelSize(280, 250, 800, 500).width, 280);
    EXPECT_DOUBLE_EQ(thoughtActionsPanelSize(240, 300, 800, 100).maxHeight, 776);  // little room
    // 200 less 24 would leave 176, so the least height of 220 applies. With 800 the same sum gives
    // the 776 above.
    EXPECT_DOUBLE_EQ(thoughtActionsPanelSize(240, 300, 200, 100).maxHeight, 220);
    // Without a measured width the panel falls back to 360.
    EXPECT_DOUBLE_EQ(thoughtActionsPanelSize(240, std::nullopt, 200, 100).width, 360);

    // For an insight the text names the number of sources and switches between "source" and
    // "sources", so 1 and 3 are both checked.
    EXPECT_EQ(deleteDialogText(false, true, 3).body,
              "This will delete all sources too. The insight has 3 sources. Archive the insight "
              "if you might want it later.");
    EXPECT_EQ(deleteDialogText(false, true, 1).body,
              "This will delete all sources too. The insight has 1 source. Archive the insight "
              "if you might want it later.");
    EXPECT_EQ(deleteDialogText(true, false, 0).title, "Delete this source?");
    EXPECT_EQ(deleteDialogText(false, false, 0).title, "Delete this thought?");

    // With no preview set, the subtitle is the first line of the body that is not blank. Two blank
    // lines are skipped here, and the heading marks stay in the text.
    db::Thought linking;
    linking.body = "\n   \n## Heading line\nmore";
    EXPECT_EQ(backlinkSubtitle(linking), "## Heading line");
    // A preview takes precedence over the body once it is set, and it is trimmed.
    linking.preview = "  short  ";
    EXPECT_EQ(backlinkSubtitle(linking), "short");
    // A find result of 0 means the text starts with this date. The time after the dot is not
    // compared.
    EXPECT_EQ(formatNoteTimestamp(DateTime::utcFrom(2026, 3, 5, 14, 7)).find("Mar 5, 2026 · "), 0u);
}

// Runs the flows on the fixture's database with a host that records instead of showing anything. A
// test can then check both the stored row and what the user would have been told or asked.
class NoteActionFlows : public ::testing::Test, public testing::EditorStateFixture {
  protected:
    // Each call builds a new host, but they all record into the same fixture members, so counts
    // add up across hosts within a test. The host holds plain pointers and callbacks to the
    // fixture and must not outlive it. Tests often pass it as a temporary, so an undo callback run
    // later has to keep alive whatever it still needs.
    std::shared_ptr<NoteActionsHost> host(bool confirm = true) {
        auto h = std::make_shared<NoteActionsHost>();
        h->thoughts = thoughts.get();
        h->database = db.get();
        h->toast = [this](EditorToast t) { shown.push_back(std::move(t)); };
        // The title is recorded before the answer is given, so a cancelled dialog is counted as
        // well. This lambda is a coroutine whose captures stay in the closure, which therefore has
        // to live in the host until the task ends.
        h->confirmDelete = [this, confirm](DeleteDialogText text) -> Task<bool> {
            asked.push_back(text.title);
            co_return confirm;
        };
        h->leaveEditor = [this] { ++left; };
        return h;
    }
    std::vector<EditorToast> shown;
    std::vector<std::string> asked;
    int left = 0;
};

TEST_F(NoteActionFlows, PinThenArchiveWithUndo) {
    const auto id = createNote("Pin me\nbody");
    // The row is read again for each call, so the second toggle starts from the pinned note and
    // takes the pin off.
    wait(togglePin(host(), row(id)));
    EXPECT_TRUE(row(id).pinnedAt.has_value());
    wait(togglePin(host(), row(id)));
    EXPECT_FALSE(row(id).pinnedAt.has_value());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].message, "Thought pinned.");
    EXPECT_EQ(shown[1].message, "Thought unpinned.");

    wait(archiveWithUndo(host(), row(id)));
    EXPECT_TRUE(row(id).archived);
    ASSERT_EQ(shown.back().message, "Note archived");
    ASSERT_EQ(shown.back().actionLabel, "Undo");
    // Undo is a plain callback and the test has no task to wait on, so settle() has to run before
    // the row and the new toast are checked.
    shown.back().onAction();
    settle();
    EXPECT_FALSE(row(id).archived);
    EXPECT_EQ(shown.back().message, "Archive undone");
}

// A mark made in the editor hands its follow-up to the lock's own (the PIN offer on a first
// mark): taken before the flag is written, told after, and no toast of the editor's besides.
TEST_F(NoteActionFlows, MarkingSensitiveGoesThroughTheLocksFollowUp) {
    const auto id = createNote("Diary\nbody");
    auto h = host();
    std::vector<std::string> steps;
    // Each step notes whether the flag was already stored when it ran. That makes the order
    // visible: the outer call comes before the write, and the function it returns comes after.
    h->beginSensitiveMark = [this, id, &steps]() -> std::function<Task<void>()> {
        steps.push_back(row(id).isSensitive ? "begun after" : "begun before");
        return [this, id, &steps]() -> Task<void> {
            steps.push_back(row(id).isSensitive ? "told after" : "told before");
            co_return;
        };
    };
    wait(toggleSensitive(h, row(id), false));
    EXPECT_TRUE(row(id).isSensitive);
    EXPECT_EQ(steps, (std::vector<std::string>{"begun before", "told after"}));
    EXPECT_TRUE(shown.empty());
    // Unmarking tells nothing through the lock.
    wait(toggleSensitive(h, row(id), false));
    EXPECT_FALSE(row(id).isSensitive);
    EXPECT_EQ(steps.size(), 2u);
}

// Taking the flag off while sensitive notes are hidden asks to show them first; a refused
// unlock changes nothing and says nothing.
TEST_F(NoteActionFlows, UnmarkingWhileHiddenAsksToShowSensitiveNotesFirst) {
    const auto id = createNote("Diary\nbody");
    // Marked through the repository and not through the flow, so the test starts with no toast
    // recorded.
    wait(thoughts->setThoughtSensitive(id, true));
    auto h = host();
    h->sensitiveHidden = [] { return true; };
    // Captured by reference, so changing it later changes the answer of the same host.
    bool unlock = false;
    // Within this test the name hides the fixture's list of dialog titles.
    int asked = 0;
    h->ensureSensitiveShown = [&]() -> Task<bool> {
        ++asked;
        co_return unlock;
    };
    wait(toggleSensitive(h, row(id), false));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(row(id).isSensitive);
    EXPECT_TRUE(shown.empty());

    unlock = true;
    // The last argument says that the folder is sensitive, which selects the longer toast checked
    // below.
    wait(toggleSensitive(h, row(id), true));
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(row(id).isSensitive);
    // One toast in total, because the refused attempt before it added none.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "Unmarked. Its folder is sensitive, so the note still is.");
}

TEST_F(NoteActionFlows, DeleteUndoBringsBackTheCalendarLinkAndKeepsAnArchivedNoteArchived) {
    const auto id = createNote("Dated\nbody");
    // Archived before the delete, so undo has to bring back the earlier state and not just an
    // active note.
    wait(thoughts->archiveThought(id));
    db::CalendarSyncData link;
    link.thoughtId = id;
    link.provider = "google";
    link.calendarId = "cal";
    link.eventId = "ev-1";
    link.syncStatus = "synced";
    wait(db->run([&](db::Session& s) { s.insert(db->calendarSync(), link); }));
    // Counts the link rows of this note straight from the table. wait() finishes the query before
    // the lambda returns, so the captured references stay valid.
    auto countLinks = [&] {
        return wait(db->run([&](db::Session& s) {
            return s.select(db->calendarSync(), {.where = db->calendarSync().thoughtId.equals(id)})
                .size();
        }));
    };

    wait(confirmAndDelete(host(false), row(id), false));  // cancelled: nothing
    EXPECT_FALSE(row(id).deleted);
    wait(confirmAndDelete(host(), row(id), false));
    // Both hosts asked, the refused one included, but only the confirmed delete closes the editor,
    // so left is 1.
    EXPECT_EQ(asked, (std::vector<std::string>{"Delete this thought?", "Delete this thought?"}));
    EXPECT_TRUE(row(id).deleted);
    // The link row goes away with the note, so undo has to put it back as well as clear the
    // deleted flag.
    EXPECT_EQ(countLinks(), 0u);
    EXPECT_EQ(left, 1);
    ASSERT_EQ(shown.back().message, "Note deleted");
    shown.back().onAction();
    settle();
    EXPECT_EQ(shown.back().message, "Delete undone");
    EXPECT_FALSE(row(id).deleted);
    EXPECT_TRUE(row(id).archived);
    EXPECT_EQ(countLinks(), 1u);
}

// "Remove" in a source pane: the note leaves its insight (the later source moves up to [1]),
// stays a note of its own, and the pane's screen closes.
TEST_F(NoteActionFlows, RemoveAsSourceDetachesTheNoteAndClosesThePane) {
    notes::InsightsRepository insights(*db);
    const auto insight = createNote("Insight\nbody");
    const auto first = createNote("First\nbody");
    const auto second = createNote("Second\nbody");
    wait(insights.promoteToInsight(first, insight));
    wait(insights.promoteToInsight(second, insight));
    // Numbers are given in the order of these calls: first gets 1, second gets 2. The later check
    // that second moves from 2 to 1 depends on this.
    wait(insights.ensureCitationNumber(first));
    wait(insights.ensureCitationNumber(second));
    ASSERT_EQ(row(second).sourceCitationNumber, 2);

    wait(removeAsSource(host(), row(first)));
    EXPECT_FALSE(row(first).insightId.has_value());
    EXPECT_FALSE(row(first).sourceCitationNumber.has_value());
    EXPECT_FALSE(row(first).deleted);
    EXPECT_EQ(row(second).insightId, insight);
    EXPECT_EQ(row(second).sourceCitationNumber, 1);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().message, "Source removed from insight");
    EXPECT_FALSE(shown.back().isError);
    EXPECT_EQ(left, 1);

    // Gone before it answered: no toast, and the pane is not asked to close.
    auto gone = host();
    // An unmounted editor still gets its change stored; only the toast and the closing are left
    // out. The toast count is taken beforehand because the first removal already added one, and
    // left stays at 1 for the same reason.
    gone->mounted = [] { return false; };
    const std::size_t toasts = shown.size();
    wait(removeAsSource(gone, row(second)));
    EXPECT_FALSE(row(second).insightId.has_value());
    EXPECT_EQ(shown.size(), toasts);
    EXPECT_EQ(left, 1);
}

}  // namespace
}  // namespace kestrova::thought_editor
