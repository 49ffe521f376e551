/*
 * Shows the task board and carries out what its cards and columns ask for. Three provider streams
 * feed it; once each has delivered, every new value rebuilds all columns from the cached rows.
 * Actions go the other way: a view calls a method here, which starts an asynchronous repository
 * write and reports the outcome as a toast, without editing the columns itself. Writes, toasts and
 * dialogs can outlive the screen, so their callbacks check a token from guard_ before touching it.
 */
#include "features/todos/widgets/todo_overview_screen.h"

#include <gtkmm/window.h>

#include "features/todos/providers/todo_providers.h"
#include "features/todos/widgets/board_styles.h"
#include "features/todos/widgets/kanban_column_view.h"
#include "features/todos/widgets/new_note_dialog.h"
#include "notes/providers/folder_providers.h"
#include "notes/providers/repository_providers.h"
#include "notes/providers/task_providers.h"

namespace kestrova::todos {

TodoOverviewScreen::TodoOverviewScreen(ProviderContainer& container, TodoHost host)
    : container_(container), host_(std::move(host)) {
    set_name("todo-overview-screen");
    get_style_context()->add_class("app-gradient-background");
    title_.set_xalign(0);
    title_.set_margin_start(16);
    title_.set_margin_top(12);
    title_.set_margin_bottom(12);
    installBoardStyles();
    title_.get_style_context()->add_class("kanban-title");
    bar_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
    // Both a host without this callback and a callback returning null leave headerActions_ empty,
    // and the bar then holds the title alone.
    if (host_.headerActions) {
        headerActions_ = host_.headerActions();
    }
    if (headerActions_) {
        headerActions_->set_valign(Gtk::ALIGN_CENTER);
        headerActions_->set_margin_end(12);
        bar_.pack_end(*headerActions_, Gtk::PACK_SHRINK);
    }
    page_.pack_start(bar_, Gtk::PACK_SHRINK);
    row_.set_border_width(16);
    // Only the horizontal direction scrolls; the row is never given a vertical scrollbar.
    scroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    scroller_.add(row_);
    body_.add(loading_, "loading");
    body_.add(error_, "error");
    body_.add(empty_, "empty");
    body_.add(scroller_, "board");
    page_.pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
    add(page_);
    // Must precede the choice of page below, because a Gtk::Stack does not switch to a child that
    // is not visible.
    show_all();
    body_.set_visible_child("loading");
    // Escape closes the editor sheet (the keys of the editor inside reach the screen last).
    signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            // The key is consumed only while a sheet is open; otherwise false lets it travel on to
            // other handlers.
            if (event->keyval == GDK_KEY_Escape && sheet_) {
                closeThoughtDrawer();
                return true;
            }
            return false;
        },
        true);
    // Comes last because the listeners switch pages of body_ and fill row_, which have to be in
    // place by then.
    listen();
}

TodoOverviewScreen::~TodoOverviewScreen() {
    // The destructor's body runs before any member is destroyed, so the guard is disposed while
    // the rest of the screen still exists.
    guard_.dispose();
}

// Each listener sets its own bit in loaded_ (1, 2 and 4) and calls rebuild(), which waits for 7.
// With thoughts and embedded tasks in, the value is 5 and nothing is built; the rivers add 2 and
// the board appears. Bits are not cleared afterwards, so from then on a single new value is enough
// to rebuild.
void TodoOverviewScreen::listen() {
    // Three streams in turn: the board waits for all of them.
    const auto failed = [this](const char* message) {
        error_.setMessage(message);
        body_.set_visible_child("error");
    };
    subscriptions_.push_back(container_.listen(
        todoThoughtsProvider,
        [this, failed](const AsyncValue<std::vector<db::Thought>>& value) {
            // An error shows the error page and leaves the cached rows and the bit alone. A value
            // that is still marked as loading is skipped, so the board is not rebuilt from it.
            if (value.hasError()) {
                failed("Couldn't load your tasks");
            } else if (const auto* rows = value.valueOrNull(); rows && !value.isLoading()) {
                thoughts_ = *rows;
                loaded_ |= 1;
                rebuild();
            }
        },
        true));
    subscriptions_.push_back(container_.listen(
        notes::riversStreamProvider,
        [this, failed](const AsyncValue<std::vector<db::River>>& value) {
            if (value.hasError()) {
                failed("Couldn't load your rivers");
            } else if (const auto* rows = value.valueOrNull(); rows && !value.isLoading()) {
                rivers_ = *rows;
                loaded_ |= 2;
                rebuild();
            }
        },
        true));
    subscriptions_.push_back(container_.listen(
        notes::embeddedTasksProvider,
        [this, failed](const AsyncValue<std::vector<notes::EmbeddedTaskItem>>& value) {
            if (value.hasError()) {
                failed("Couldn't load embedded tasks");
            } else if (value.valueOrNull() != nullptr && !value.isLoading()) {
                // Only the arrival counts here: the rows are not cached, and buildKanbanBoard is
                // not given them.
                loaded_ |= 4;
                rebuild();
            }
        },
        true));
}

void TodoOverviewScreen::rebuild() {
    if (loaded_ != 7) {
        return;
    }
    // Copied before buildKanbanBoard is handed memory_, so the new views get the done states as
    // they stood before this build.
    const std::map<std::int64_t, bool> previous = memory_.lastDoneById;
    columns_ = buildKanbanBoard(thoughts_, rivers_, memory_);
    // Destroys the old column views, so a pointer obtained from columnView() must not be kept
    // across a rebuild. The views are owned by columnViews_, not by row_.
    columnViews_.clear();
    for (const KanbanColumn& column : columns_) {
        columnViews_.push_back(
            std::make_unique<KanbanColumnView>(*this, column, memory_.justCompleted, previous));
        row_.pack_start(*columnViews_.back(), Gtk::PACK_SHRINK);
    }
    body_.set_visible_child(columns_.empty() ? "empty" : "board");
}

// Two empty optionals compare equal, so nullopt finds the column that has no folder id. Returns
// null when no column matches.
KanbanColumnView* TodoOverviewScreen::columnView(std::optional<std::int64_t> riverId) {
    for (auto& view : columnViews_) {
        if (view->riverId() == riverId) {
            return view.get();
        }
    }
    return nullptr;
}

void TodoOverviewScreen::toast(TodoToast t) {
    if (host_.showToast) {
        host_.showToast(*this, std::move(t));
    }
}

namespace {

// Runs `write`; on failure shows `failure` while the screen is shown, on success `then`.
Task<void> guarded(Task<void> write, LifetimeToken token, std::function<void()> then,
                   std::function<void()> failure) {
    // Only the write is inside the try, so an exception from `then` is not reported as a failed
    // write. The write itself is not cancelled when the screen goes away; just the callbacks are
    // dropped.
    try {
        co_await std::move(write);
    } catch (...) {
        if (token.isAlive() && failure) {
            failure();
        }
        co_return;
    }
    if (token.isAlive() && then) {
        then();
    }
}

}  // namespace

void TodoOverviewScreen::toggleTask(const KanbanCardItem& card) {
    // Id, label and status are copied out of the card because the callbacks run later, when a
    // rebuild may have destroyed the view that owns it.
    auto tasks = container_.read(notes::taskMetadataRepositoryProvider);
    const bool wasOpen = card.thought.status == "open";
    const std::int64_t id = card.thought.id;
    const std::string label = cardTitle(card.thought);
    spawn(guarded(
              tasks->toggleStatus(id, card.thought.status), guard_.token(),
              [this, wasOpen, id, label, tasks] {
                  // Reopening a task succeeds silently; only completing one brings a toast with
                  // "Undo".
                  if (!wasOpen) {
                      return;
                  }
                  // The undo sets "open" outright instead of toggling, so its result does not
                  // depend on the status at that moment. It holds the repository and a token of
                  // its own because the toast may be pressed after the screen is gone: the write
                  // then still runs, but a failure is not shown.
                  toast({taskDoneToast(label), "emblem-ok-symbolic", false, "Undo",
                         [this, id, tasks, token = guard_.token()] {
                             spawn(guarded(tasks->setStatus(id, "open"), token, {},
                                           [this] {
                                               toast(errorToast("Unable to undo task completion"));
                                           }),
                                   "task board undo");
                         }});
              },
              [this] { toast(errorToast("Unable to update task status")); }),
          "task board toggle");
}

void TodoOverviewScreen::togglePinned(const KanbanCardItem& card) {
    auto notes = container_.read(notes::thoughtsRepositoryProvider);
    // Read before the write, so the toasts describe the change that was asked for: a card that was
    // pinned reports "Unpinned".
    const bool pinned = card.thought.pinnedAt.has_value();
    const std::int64_t id = card.thought.id;
    spawn(guarded(
              pinned ? notes->unpinThought(id) : notes->pinThought(id), guard_.token(),
              [this, pinned] { toast(plainToast(pinned ? "Unpinned" : "Pinned to top")); },
              [this, pinned] {
                  toast(errorToast(pinned ? "Unable to unpin thought" : "Unable to pin thought"));
              }),
          "task board pin");
}

void TodoOverviewScreen::dropOnColumn(const KanbanThoughtDragPayload& payload,
                                      const std::optional<db::River>& river) {
    const std::optional<std::int64_t> target =
        river ? std::optional<std::int64_t>(river->id) : std::nullopt;
    // The column of the card's own folder refuses it (unless that folder is missing from the
    // list, when the column has no folder row).
    if (!columnAcceptsDrop(payload, target)) {
        return;
    }
    // Set before the write starts, not when it succeeds. cardDragEnded reads it to tell the pin
    // rule that a column took the card, and that stays true even if the move fails later.
    dropAccepted_ = true;
    auto notes = container_.read(notes::thoughtsRepositoryProvider);
    const std::string message = movedToast(payload.label, river ? river->name : "Inbox");
    spawn(guarded(
              notes->moveThought(payload.thoughtId, target), guard_.token(),
              [this, message] { toast(plainToast(message)); },
              [this] { toast(errorToast("Couldn't move the thought. Please try again.")); }),
          "task board move");
}

void TodoOverviewScreen::cardDragEnded(const KanbanThoughtDragPayload& payload) {
    // Reads and clears the flag in one step, ahead of the early return, so an accepted drop cannot
    // leak into the next drag.
    const bool accepted = std::exchange(dropAccepted_, false);
    auto* column = columnView(payload.riverId);
    if (column == nullptr) {
        return;
    }
    // Taken before setDraggingOwnCard ends the column's drag state, so the rule judges the flags
    // as they were at release.
    const PinZoneFlags flags = column->pinFlags();
    column->setDraggingOwnCard(false, false);
    runPinAction(payload, dropPinAction(accepted, payload.isPinned, flags));
}

void TodoOverviewScreen::runPinAction(const KanbanThoughtDragPayload& payload,
                                      DropPinAction action) {
    auto notes = container_.read(notes::thoughtsRepositoryProvider);
    const std::int64_t id = payload.thoughtId;
    // Any action other than pin or unpin falls through both branches and writes nothing. Only
    // pinning offers an undo; unpinning gets a plain toast.
    if (action == DropPinAction::pin) {
        spawn(guarded(
                  notes->pinThought(id), guard_.token(),
                  [this, id, notes] {
                      toast({"Thought pinned.", "", false, "Undo",
                             [this, id, notes, token = guard_.token()] {
                                 spawn(guarded(notes->unpinThought(id), token, {},
                                               [this] { toast(errorToast("Unable to undo pin")); }),
                                       "task board unpin undo");
                             }});
                  },
                  [this] { toast(errorToast("Couldn't pin the thought. Please try again.")); }),
              "task board drag pin");
    } else if (action == DropPinAction::unpin) {
        spawn(guarded(
                  notes->unpinThought(id), guard_.token(),
                  [this] { toast(plainToast("Thought unpinned.")); },
                  [this] { toast(errorToast("Couldn't unpin the thought. Please try again.")); }),
              "task board drag unpin");
    }
}

void TodoOverviewScreen::openThoughtDrawer(std::int64_t thoughtId) {
    // At most one sheet exists: opening a second note first removes the sheet of the previous one.
    closeThoughtDrawer();
    auto sheet = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    sheet->set_name("todo-editor-sheet");
    sheet->get_style_context()->add_class("editor-sheet");
    sheet->set_valign(Gtk::ALIGN_END);
    // 92 % of the screen's height, the editor at most 900 wide and centred.
    sheet->set_size_request(-1, static_cast<int>(get_allocated_height() * 0.92));
    auto* handle = Gtk::make_managed<Gtk::Separator>();
    handle->set_size_request(42, 4);
    handle->set_halign(Gtk::ALIGN_CENTER);
    handle->set_margin_top(10);
    sheet->pack_start(*handle, Gtk::PACK_SHRINK);
    // The editor calls this from its own code, and closing the sheet destroys the editor, so the
    // work is put off to an idle callback. The token is checked on the call and again in the
    // callback, since the screen may go away in between.
    auto close = [this, token = guard_.token()] {
        if (token.isAlive()) {
            Glib::signal_idle().connect_once([this, token] {
                if (token.isAlive()) {
                    closeThoughtDrawer();
                }
            });
        }
    };
    std::unique_ptr<Gtk::Widget> editor =
        host_.editorFactory ? host_.editorFactory(thoughtId, close) : nullptr;
    // Either way the content is a managed widget, so it is destroyed along with the sheet that
    // holds it. With no factory, or one that returns null, a label such as "Note 42" takes the
    // editor's place.
    Gtk::Widget* content = editor
                               ? Gtk::manage(editor.release())
                               : Gtk::make_managed<Gtk::Label>("Note " + std::to_string(thoughtId));
    content->set_margin_start(16);
    content->set_margin_end(16);
    content->set_margin_bottom(16);
    // The 32 covers the two side margins of 16. A screen 1280 wide gives 900, one 600 wide gives
    // 568, and the inner max keeps a screen narrower than 32 from asking for a negative width.
    content->set_size_request(std::min(900, std::max(0, get_allocated_width() - 32)), -1);
    content->set_halign(Gtk::ALIGN_CENTER);
    sheet->pack_start(*content, Gtk::PACK_EXPAND_WIDGET);
    sheet->show_all();
    add_overlay(*sheet);
    // The keys go to the sheet (Escape closes it) unless its editor takes the focus.
    sheet->set_can_focus(true);
    if (!sheet->get_focus_child()) {
        sheet->grab_focus();
    }
    // The sheet is an unmanaged widget owned by sheet_; the overlay only displays it, which is why
    // closeThoughtDrawer removes it before resetting the pointer.
    sheet_ = std::move(sheet);
}

void TodoOverviewScreen::closeThoughtDrawer() {
    if (sheet_) {
        Gtk::Container::remove(*sheet_);
        sheet_.reset();
    }
}

void TodoOverviewScreen::newNote(const std::optional<db::River>& river) {
    // Outside a window get_toplevel() does not return a Gtk::Window, so the cast gives null and
    // the dialog opens without a parent.
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    auto notes = container_.read(notes::thoughtsRepositoryProvider);
    const std::optional<std::int64_t> riverId =
        river ? std::optional<std::int64_t>(river->id) : std::nullopt;
    showNewNoteDialog(window, [this, notes, riverId, token = guard_.token()](NewNoteResult r) {
        notes::NewThoughtFields fields;
        fields.riverId = riverId;
        fields.isTask = r.isTask;
        fields.dueDate = r.due;
        fields.startDate = r.start;
        fields.endDate = r.end;
        // A failing capture is reported, not left to escape from the dialog's callback.
        spawn(
            [](Task<std::int64_t> capture, LifetimeToken token,
               TodoOverviewScreen* screen) -> Task<void> {
                // This coroutine's lambda captures nothing on purpose: the lambda object is a
                // temporary that is gone once spawn's statement ends, while parameters live on in
                // the coroutine frame. Success shows no toast.
                try {
                    co_await std::move(capture);
                } catch (...) {
                    if (token.isAlive()) {
                        screen->toast(errorToast("Couldn't create the note. Please try again."));
                    }
                }
            }(notes->quickCapture(r.title, fields), token, this),
            "task board new note");
    });
}

void TodoOverviewScreen::columnMenu(const std::optional<db::River>& river) {
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    // The river is copied because the choice is made after this method has returned, when the
    // caller's reference may no longer be valid.
    showColumnMenu(window, river.has_value(), [this, river, token = guard_.token()](bool edit) {
        if (!token.isAlive()) {
            return;
        }
        if (edit) {
            if (river && host_.editRiver) {
                host_.editRiver(*river);
            }
            return;
        }
        // The folder is selected before goHome is called, so the selection is already in place
        // when the host leaves the board. A column without a folder selects nullopt.
        container_.notifier(notes::selectedRiverIdProvider)
            ->select(river ? std::optional<std::int64_t>(river->id) : std::nullopt);
        if (host_.goHome) {
            host_.goHome();
        }
    });
}

// Invalidates all three providers, whichever of them failed. The error page stays up until a
// listener delivers a value and rebuild() runs with every bit set.
void TodoOverviewScreen::retry() {
    container_.invalidate(todoThoughtsProvider);
    container_.invalidate(notes::riversStreamProvider);
    container_.invalidate(notes::embeddedTasksProvider);
}

}  // namespace kestrova::todos
