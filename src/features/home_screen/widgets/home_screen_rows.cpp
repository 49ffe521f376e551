// The note rows' actions as the home screen answers them: process, archive with Undo, pin and
// unpin, the group entries of the context menu, the task checkbox, links and "Open beside".
#include <giomm/appinfo.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/separatormenuitem.h>

#include "core/log/debug_log.h"
#include "features/home_screen/logic/home_layout.h"
#include "features/home_screen/logic/note_row_content.h"
#include "features/home_screen/providers/thought_multi_selection_provider.h"
#include "features/home_screen/services/note_row_actions.h"
#include "features/home_screen/widgets/home_bulk_host.h"
#include "features/home_screen/widgets/home_screen.h"
#include "notes/providers/repository_providers.h"
#include "notes/providers/task_providers.h"
#include "notes/repositories/task_metadata_repository.h"

namespace kestrova::home {

namespace {

using RowAction = Task<void> (*)(notes::ThoughtsRepository&, notes::BulkActionHost&, std::int64_t);

}  // namespace

// Makes a fresh host for each action. The caller hands the shared_ptr to its coroutine, so the
// host outlives the click that started the action and can still report when the write has
// finished.
std::shared_ptr<HomeBulkHost> HomeScreen::bulkHost() {
    std::weak_ptr<bool> alive = alive_;
    return std::make_shared<HomeBulkHost>(
        [this, alive](HomeSnackbar message) {
            // A message can arrive after the screen has gone, so the token is tested before
            // anything of the screen is touched.
            if (alive.lock()) {
                snackbar(std::move(message));
            }
        },
        alive,
        [this](const std::vector<std::int64_t>& ids) {
            container_.notifier(thoughtMultiSelectionProvider)->removeIds({ids.begin(), ids.end()});
        },
        [this](std::int64_t id, bool pending) {
            // Pending repeats the mark that runRowAction and runGroupAction set up front for an
            // archive.
            if (pending) {
                predictArchive({id});
            } else {
                clearExitMarks({id});  // a failed note's row comes back at once
            }
        });
}

// The action is an index into kActions: 0 archives, 1 pins with Undo, 2 unpins. It is not range
// checked, so a caller must pass one of these three, and the table's order must stay as it is.
void HomeScreen::runRowAction(std::int64_t id, int action) {
    static constexpr RowAction kActions[] = {notes::archiveThoughtWithUndo,
                                             notes::pinThoughtWithUndo, notes::unpinThoughtQuietly};
    if (action == 0) {
        predictArchive({id});  // the row dims while the archive is written
    }
    auto repository = container_.read(notes::thoughtsRepositoryProvider);
    // The host lives as long as a toast's Undo may need it.
    spawn(
        [](RowAction run, std::shared_ptr<notes::ThoughtsRepository> repo,
           std::shared_ptr<HomeBulkHost> host, std::int64_t id) -> Task<void> {
            // The lambda captures nothing: a coroutine's parameters are kept in its frame, while
            // captures would die with the temporary lambda at the end of the spawn statement. The
            // references given to run point at objects the frame's shared_ptrs keep alive.
            auto acting = run(*repo, *host, id);
            co_await std::move(acting);
        }(kActions[action], repository, bulkHost(), id),
        "note row action");
}

// Uses the same codes as runRowAction, but for a whole set of ids.
void HomeScreen::runGroupAction(std::vector<std::int64_t> ids, int action) {
    if (action == 0) {
        // Must come before the ids are moved into the coroutine below, which leaves this vector
        // without them.
        predictArchive(ids);
    }
    auto repository = container_.read(notes::thoughtsRepositoryProvider);
    spawn(
        [](std::shared_ptr<notes::ThoughtsRepository> repo, std::shared_ptr<HomeBulkHost> host,
           std::vector<std::int64_t> ids, int action) -> Task<void> {
            if (action == 0) {
                auto archiving = notes::bulkArchive(*repo, *host, std::move(ids));
                co_await std::move(archiving);
            } else {
                // Action 1 pins; any other non-zero value, such as 2, passes false and unpins.
                auto pinning = notes::bulkSetPinned(*repo, *host, std::move(ids), action == 1);
                co_await std::move(pinning);
            }
        }(repository, bulkHost(), std::move(ids), action),
        "note group action");
}

// Unlike an archive, no row is marked beforehand, because the question can still be answered with
// Cancel. The asker is set before the coroutine gets the host.
void HomeScreen::deleteNotes(std::vector<std::int64_t> ids) {
    auto host = bulkHost();
    host->setAsker([this](const std::string& title, const std::string& text) {
        // The toplevel is no window while the screen is not placed in one; the dialog then opens
        // without a parent.
        auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
        Gtk::MessageDialog dialog(title, false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
        if (window != nullptr) {
            dialog.set_transient_for(*window);
        }
        dialog.set_name("delete-notes-confirm");
        dialog.set_secondary_text(text);
        dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
        // Filled in the theme's error colour: the one answer that deletes.
        dialog.add_button("Delete", Gtk::RESPONSE_ACCEPT)
            ->get_style_context()
            ->add_class("destructive-action");
        // run() blocks in a nested main loop until an answer comes. Closing the dialog or pressing
        // Escape gives another response than ACCEPT, so it counts as a no.
        return dialog.run() == Gtk::RESPONSE_ACCEPT;
    });
    auto repository = container_.read(notes::thoughtsRepositoryProvider);
    spawn(
        [](std::shared_ptr<notes::ThoughtsRepository> repo, std::shared_ptr<HomeBulkHost> host,
           std::vector<std::int64_t> ids) -> Task<void> {
            auto deleting = notes::bulkDelete(*repo, *host, std::move(ids));
            co_await std::move(deleting);
        }(repository, host, std::move(ids)),
        "delete notes");
}

// How many editor panes would fit if the list gave up its width. A hidden list adds 0, since its
// space is already the editor's. Integer division drops a partial pane: with a minimum of 300, an
// editor of 500 and a list of 250 give 750 / 300 = 2. The result is at least 1, even before the
// widgets have a size.
int HomeScreen::paneRoomWithoutList() const {
    const int listRoom = columns_.flags.listHidden ? 0 : listColumn_.get_allocated_width();
    return std::clamp((editor_.get_allocated_width() + listRoom) / kMinEditorPaneWidth, 1,
                      kMaxEditorPanes);
}

void HomeScreen::wireRowActions(NoteListCallbacks& c) {
    c.processThought = [this](std::int64_t id) { processThought(id); };
    c.archiveThought = [this](std::int64_t id) { runRowAction(id, 0); };
    c.canOpenBeside = [this](std::int64_t id) {
        // Offered whenever the editor has room for a second pane, the list hidden if need be:
        // opening then makes the list step aside.
        if (!desktop_ || std::max(editor_.paneLimit(), paneRoomWithoutList()) <= 1) {
            return false;
        }
        // With notes 4 and 7 open and only 7 visible, 4 can open beside and 7 cannot, as it is
        // already on screen. If 4 is the only open note, nothing else is there to sit beside it.
        const EditorWorkspace& w = editor_.workspace().state();
        const auto open = w.openThoughtIds();
        const auto visible = w.visibleThoughtIds();
        const bool otherOpen =
            std::any_of(open.begin(), open.end(), [id](std::int64_t o) { return o != id; });
        return otherOpen && std::find(visible.begin(), visible.end(), id) == visible.end();
    };
    // Returns nothing on success and the text to show on failure. It first tries the room there is
    // now, then the room with the list hidden.
    c.openBeside = [this](std::int64_t id) -> std::optional<std::string> {
        const int limit = editor_.paneLimit();
        bool opened = false;
        editor_.workspace().apply([&](const EditorWorkspace& w) {
            if (auto beside = w.openBeside(id, limit)) {
                opened = true;
                return *beside;
            }
            // No room: the state goes back unchanged, and opened stays false to lead on to the
            // second try.
            return w;
        });
        if (opened) {
            return std::nullopt;
        }
        // With the list hidden the editor area may fit one more: the list steps aside (and
        // comes back once fewer than two panes remain).
        const int hiddenLimit = paneRoomWithoutList();
        // Hiding the list is worth trying only when it raises the limit.
        if (!columns_.flags.listHidden && hiddenLimit > limit) {
            // Worked out on the current state first, so the list is not hidden for an opening that
            // would fail anyway.
            std::optional<EditorWorkspace> beside =
                editor_.workspace().state().openBeside(id, hiddenLimit);
            if (beside) {
                updatePaneFlags([](DesktopColumnState& s) {
                    hideThoughtList(s);
                    // Marks the list as hidden by this step and not by the user; followOpenNote
                    // brings back only a list with this mark.
                    s.listAutoHidden = true;
                    return false;
                });
                editor_.workspace().apply([&](const EditorWorkspace&) { return *beside; });
                return std::nullopt;
            }
        }
        // Both tries failed. The message names the larger limit, the one that holds with the list
        // out of the way.
        list_.shakeThought(id);
        return paneCapacityMessage(hiddenLimit);
    };
    c.toggleTask = [this](std::int64_t id, bool nowDone, std::function<void(bool)> done) {
        auto tasks = container_.read(notes::taskMetadataRepositoryProvider);
        std::weak_ptr<bool> alive = alive_;
        spawn(
            [](std::shared_ptr<notes::TaskMetadataRepository> repo, std::weak_ptr<bool> alive,
               std::int64_t id, bool nowDone, std::function<void(bool)> done) -> Task<void> {
                bool ok = true;
                try {
                    auto writing = repo->toggleStatus(id, nowDone ? "open" : "done");
                    co_await std::move(writing);
                } catch (const std::exception& e) {
                    // The failure is caught here so that the row still hears about it through
                    // done(false).
                    debugLog(std::string("⚠️ Failed to toggle a task: ") + e.what());
                    ok = false;
                }
                // The callback belongs to a row of this screen, so it is dropped when the screen
                // went away during the write.
                if (alive.lock()) {
                    done(ok);
                }
            }(tasks, alive, id, nowDone, std::move(done)),
            "task toggle");
    };
    c.openLink = [this](std::string address) {
        bool opened = false;
        try {
            // A failed launch can show as a false result or as a thrown error; opened is false in
            // both cases, so one message serves them.
            opened = Gio::AppInfo::launch_default_for_uri(address);
        } catch (const Glib::Error& e) {
            debugLog("⚠️ Failed to open a link: " + std::string(e.what()));
        }
        if (!opened) {
            snackbar(toast("Unable to open link", true));
        }
    };
    c.thoughtMenu = [this](std::int64_t id, const GdkEventButton* event) {
        showThoughtMenu(id, event);
    };
}

// Only records the id in the provider; it opens nothing itself.
void HomeScreen::processThought(std::int64_t id) {
    container_.notifier(notes::processingThoughtIdProvider)->set(id);
}

// Keeps the card on the active tab of the focused pane. Without a focused pane or an active tab
// the card is given no note.
void HomeScreen::followOpenNote() {
    const EditorPane* pane = editor_.workspace().state().focusedPane();
    const EditorTab* tab = pane != nullptr ? pane->activeTab() : nullptr;
    card_.setThought(tab != nullptr ? std::optional<std::int64_t>(tab->thoughtId) : std::nullopt);
    // A list that stepped aside for a pane comes back once fewer than two panes remain.
    if (columns_.listAutoHidden && editor_.workspace().state().panes().size() < 2) {
        updatePaneFlags([](DesktopColumnState& s) {
            // Clearing the mark makes the return happen once. Later calls skip this block, so a
            // list the user hides afterwards stays hidden.
            s.listAutoHidden = false;
            showHiddenThoughtList(s);
            return false;
        });
    }
}

void HomeScreen::showThoughtMenu(std::int64_t id, const GdkEventButton* event) {
    const ThoughtMultiSelection selection = container_.read(thoughtMultiSelectionProvider);
    // The menu is a member because popup_at_pointer returns while the menu is still open; a local
    // one would be destroyed at once. Opening the next menu replaces it.
    rowMenu_ = std::make_unique<Gtk::Menu>();
    rowMenu_->set_name("note-row-menu");
    std::weak_ptr<bool> alive = alive_;
    const auto add = [this, alive](const std::string& text, std::function<void()> run) {
        auto* item = Gtk::make_managed<Gtk::MenuItem>(text);
        item->signal_activate().connect([alive, run = std::move(run)] {
            if (alive.lock()) {
                run();
            }
        });
        rowMenu_->append(*item);
    };
    // The group entries need at least two selected notes and a click on one of them. With 3 and 5
    // selected, a click on 5 offers the group, while a click on 8 offers the entries for 8 alone.
    if (selection.ids.size() >= 2 && selection.contains(id)) {
        // The count is fixed when the menu opens, unlike the ids.
        const std::string count = noteCountText(selection.ids.size());
        // Group entries act on the selection held when they are chosen.
        const auto current = [this] { return container_.read(thoughtMultiSelectionProvider).ids; };
        add("Process " + count + "...",
            [this] { container_.notifier(notes::multiProcessingRequestProvider)->set(true); });
        add("Pin " + count, [this, current] { runGroupAction(current(), 1); });
        add("Unpin " + count, [this, current] { runGroupAction(current(), 2); });
        add("Archive " + count, [this, current] { runGroupAction(current(), 0); });
        add("Delete " + count + "...", [this, current] { deleteNotes(current()); });
        rowMenu_->append(*Gtk::make_managed<Gtk::SeparatorMenuItem>());
        add("Clear selection",
            [this] { container_.notifier(thoughtMultiSelectionProvider)->clear(); });
    } else {
        const int index = list_.thoughtIndex(id);
        // A negative index means the list has no such row. The test comes before the entry is
        // read, and the note is then offered "Pin note".
        const bool pinned =
            index >= 0 && list_.data()->model.entries[index].thought->pinnedAt.has_value();
        add("Process", [this, id] { processThought(id); });
        if (pinned) {
            add("Unpin note", [this, id] { runRowAction(id, 2); });
        } else {
            add("Pin note", [this, id] { runRowAction(id, 1); });
        }
        add("Archive", [this, id] { runRowAction(id, 0); });
    }
    rowMenu_->show_all();
    // GdkEvent is a union with GdkEventButton as a member, so the button event's address can be
    // passed as the event's.
    rowMenu_->popup_at_pointer(reinterpret_cast<const GdkEvent*>(event));
}

}  // namespace kestrova::home
