// The home screen's actions: opening and creating notes, moving notes with Undo, the folder
// dialogs, the keyboard, and the database recovery actions.
#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>

#include "core/async/completer.h"
#include "core/async/task.h"
#include "core/log/debug_log.h"
#include "core/text/whitespace.h"
#include "design/widgets/keyboard_focus.h"
#include "design/widgets/type_ahead.h"
#include "features/home_screen/providers/capture_at_close.h"
#include "features/home_screen/providers/editor_workspace_provider.h"
#include "features/home_screen/providers/note_list_providers.h"
#include "features/home_screen/providers/thought_multi_selection_provider.h"
#include "features/home_screen/widgets/folder_dialog.h"
#include "features/home_screen/widgets/home_screen.h"
#include "features/thought_editor/providers/thought_editor_providers.h"
#include "notes/logic/capture_text.h"
#include "notes/logic/river_colors.h"
#include "notes/providers/folder_providers.h"
#include "notes/providers/repository_providers.h"
#include "notes/repositories/rivers_repository.h"

namespace kestrova::home {

namespace {

constexpr std::chrono::milliseconds kMoveSnackbar{5000};

std::optional<db::River> findRiver(const std::vector<db::River>& folders, std::int64_t id) {
    for (const db::River& r : folders) {
        if (r.id == id) {
            return r;
        }
    }
    return std::nullopt;
}

using KeptCopy = std::optional<std::filesystem::path>;

Task<void> writeCopyWithoutNote(std::shared_ptr<thought_editor::PendingNoteWrites> pending,
                                std::int64_t id, std::string title, std::string markdown,
                                std::string reason, std::shared_ptr<Completer<KeptCopy>> done) {
    auto writing =
        pending->unsaved().keep(id, std::move(title), std::move(markdown), std::move(reason));
    done->complete(co_await std::move(writing));
}

Task<KeptCopy> copyWritten(std::shared_ptr<Completer<KeptCopy>> done) {
    auto waiting = done->future();
    co_return co_await std::move(waiting);
}

// Text for a note the database could not make, kept in a copy of its own (`id`, from
// idForNewNote) as an open note's text is; the copy's path, or none when no folder took it. Tracked
// with the notes' writes, so the close waits for the copy before it asks.
Task<KeptCopy> keepWithoutNote(std::shared_ptr<thought_editor::PendingNoteWrites> pending,
                               std::int64_t id, std::string title, std::string markdown,
                               std::exception_ptr failure) {
    auto done = std::make_shared<Completer<KeptCopy>>();
    pending->track(id, writeCopyWithoutNote(pending, id, std::move(title), std::move(markdown),
                                            thought_editor::describeWriteFailure(failure), done));
    return copyWritten(done);
}

}  // namespace

void HomeScreen::snackbar(HomeSnackbar message) {
    if (host_.showSnackbar) {
        host_.showSnackbar(*this, std::move(message));
    }
}

void HomeScreen::onThoughtClicked(std::int64_t id, NoteClick click) {
    auto selection = container_.notifier(thoughtMultiSelectionProvider);
    if (desktop_ && click.shift) {
        const NoteListData* shown = list_.data();
        selection->selectRange(
            shown != nullptr ? shown->model.visibleThoughtIds : std::vector<std::int64_t>{},
            openIds(), id);
        return;
    }
    if (desktop_ && click.toggle) {
        selection->toggle(id, openIds());
        return;
    }
    selection->clear();
    openThought(id);
}

bool HomeScreen::typeIntoOpenNote(GdkEventKey* event) {
    const design::TypeAhead* typeAhead = design::TypeAhead::of(*this);
    // A key handed back here (no note took it) stays in the list.
    if (!desktop_ || typeAhead == nullptr || typeAhead->replaying()) {
        return false;
    }
    // Held first: a busy window hands over the keys typed after a click on a row ahead of the
    // click itself, and the note they are for is the one that click opens. Once what is waiting
    // has been handled, the note open then takes them (held on while its text loads). A click
    // that took the keyboard away from the list (the sidebar's search box opening quick open, a
    // field) is where they were typed for: they go there, not into the note behind it.
    std::weak_ptr<bool> alive = alive_;
    design::TypeAhead::holdWith(*this, event, [this, alive] {
        if (const auto live = alive.lock(); !live || !*live) {
            return;
        }
        const bool listHasKeyboard =
            design::keyboardFocus(*this) == nullptr || design::keyboardWithin(list_);
        if (listHasKeyboard && editor_.focusedEditor().thoughtId()) {
            editor_.focusedEditor().focusEditor();
        } else {
            design::TypeAhead::release(*this);
        }
    });
    return true;
}

void HomeScreen::openThought(std::int64_t thoughtId, bool focus, bool title) {
    const auto previous = editor_.focusedEditor().thoughtId();
    editor_.showThought(thoughtId, focus, title);
    if (previous && *previous != thoughtId &&
        !editor_.workspace().state().findThoughtTab(*previous)) {
        dropIfBlank(previous);
    }
    const std::vector<std::int64_t> open = openIds();
    list_.setOpenIds({open.begin(), open.end()});
    list_.revealThought(thoughtId);
    if (!desktop_) {
        showPhonePage("editor");
    } else if (!layoutKnown_) {
        // A home made a moment ago (a note chosen in a finder over another screen opens on a new
        // one) takes the wide layout until its first allocation: on a phone's width that layout
        // then showed the list, and the note chosen stayed out of sight.
        phonePage_ = "editor";
    }
}

void HomeScreen::openThoughtInNewTab(std::int64_t thoughtId) {
    editor_.workspace().apply(
        [thoughtId](const EditorWorkspace& w) { return w.openThought(thoughtId); });
    openThought(thoughtId, true);
}

void HomeScreen::dropIfBlank(std::optional<std::int64_t> thoughtId) {
    if (!thoughtId) {
        return;
    }
    // A note left with nothing in it is not kept once it is no longer open. The check waits for
    // its editor's last writes, or words typed just before the switch were stored into a note
    // deleted as blank.
    auto repository = container_.read(notes::thoughtsRepositoryProvider);
    spawn(
        [](ProviderContainer* container, std::shared_ptr<notes::ThoughtsRepository> repo,
           std::int64_t id) -> Task<void> {
            try {
                auto settling = notes::noteEditorsSettled(*container, id);
                co_await std::move(settling);
                auto checking = repo->isBlankThought(id);
                if (co_await std::move(checking)) {
                    auto deleting = repo->deleteThought(id);
                    co_await std::move(deleting);
                }
            } catch (const std::exception& e) {
                debugLog(std::string("Keeping a note whose blank check failed: ") + e.what());
            }
        }(&container_, repository, *thoughtId),
        "drop blank note");
}

void HomeScreen::buildComposer() {
    CapturePorts ports;
    ports.quickCapture = [this](std::string text, NewThoughtFields fields) -> Task<std::int64_t> {
        // The repository is held until the capture is written.
        return [](std::shared_ptr<notes::ThoughtsRepository> repository, std::string text,
                  NewThoughtFields fields) -> Task<std::int64_t> {
            if (!repository) {
                throw std::runtime_error("No notes repository");
            }
            co_return co_await repository->quickCapture(std::move(text), std::move(fields));
        }(container_.read(notes::thoughtsRepositoryProvider), std::move(text), std::move(fields));
    };
    ports.selectedFolderId = [this] { return selectedRiver(); };
    ports.showMessage = [this](const std::string& message, bool error) {
        snackbar(toast(message, error));
    };
    capture_ = std::make_unique<HomeCaptureSession>(std::move(ports));
    // The field's text is in memory only: the window's close asks about it.
    if (auto atClose = container_.read(captureAtCloseProvider)) {
        atClose->owner = this;
        atClose->text = [this] { return capture_ ? capture_->text() : std::string(); };
        atClose->saveAsNote = [this] { return saveCaptureAtClose(); };
    }
    if (!host_.composerFactory) {
        return;
    }
    composer_ = host_.composerFactory(
        *capture_, ComposerHooks{.embedded = desktop_,
                                 .newFolder = [this] { promptNewFolder(selectedRiver()); }});
    if (composer_) {
        listColumn_.pack_end(*composer_, Gtk::PACK_SHRINK);
        composer_->show();
        // The phone's room for the composer follows its panels (they resize it as they come
        // and go); applied after the allocation, which it changes.
        composer_->signal_size_allocate().connect([this](Gtk::Allocation&) {
            if (wantedComposerReserve() != composerReserve_) {
                auto alive = std::weak_ptr<bool>(alive_);
                Glib::signal_idle().connect_once([this, alive] {
                    if (alive.lock()) {
                        applyComposerReserve();
                    }
                });
            }
        });
        placeListChrome();
    }
}

Task<bool> HomeScreen::saveCaptureAtClose() {
    const std::weak_ptr<bool> alive = alive_;
    HomeCaptureSession* capture = capture_.get();
    if (capture == nullptr) {
        co_return true;
    }
    auto pending = container_.read(thought_editor::pendingNoteWritesProvider);
    const std::string text = capture->text();
    auto saving = capture->submit(text);
    co_await std::move(saving);
    if (alive.expired() || !*alive.lock()) {
        co_return true;  // the home went meanwhile, and the field with it
    }
    const std::string_view left = text::trim(capture->text());
    if (!capture->lastSaveFailure() && left.empty()) {
        co_return true;
    }
    if (!pending) {
        co_return false;
    }
    // Refused (a full disk): the text goes into a copy as a quick capture would split it, and
    // the next start offers it back. The field keeps it too, for as long as the window stays.
    const notes::CaptureSplit split =
        notes::splitCaptureText(left.empty() ? text : std::string(left), std::nullopt);
    const std::int64_t id = pending->unsaved().idForNewNote();
    auto keeping = keepWithoutNote(pending, id, split.title, split.body.value_or(""),
                                   capture->lastSaveFailure());
    const KeptCopy copy = co_await std::move(keeping);
    if (!copy) {
        pending->unsaved().release(id);  // nothing on disk: the field holds the text
    }
    co_return copy.has_value();
}

void HomeScreen::focusComposer() {
    if (!composer_) {
        return;
    }
    if (!desktop_) {
        showPhonePage("list");
    }
    composer_->focusCapture();
}

void HomeScreen::newNote() {
    // What is typed while the note is made and opened is the new note's.
    design::TypeAhead::holdFor(*this);
    auto repository = container_.read(notes::thoughtsRepositoryProvider);
    notes::NewThoughtFields fields;
    fields.riverId = selectedRiver();
    std::weak_ptr<bool> alive = alive_;
    spawn(
        [](HomeScreen* self, std::weak_ptr<bool> alive,
           std::shared_ptr<notes::ThoughtsRepository> repo,
           notes::NewThoughtFields fields) -> Task<void> {
            try {
                auto creating = repo->create("", fields);
                const std::int64_t id = co_await std::move(creating);
                if (alive.lock()) {
                    self->openThought(id, true, true);
                }
            } catch (...) {
                const std::exception_ptr failure = std::current_exception();
                debugLog("Creating a note failed: ", {}, failure);
                if (alive.lock()) {
                    self->keepTypedForNewNote(failure);
                    self->snackbar(toast("Couldn't create a note. Please try again.", true));
                }
            }
        }(this, alive, repository, fields),
        "new note");
}

void HomeScreen::keepTypedForNewNote(std::exception_ptr failure) {
    // Words typed for the note are not shortcuts of the home behind it: they are kept the way an
    // open note's text is on a full disk (a copy off the database; the close asks, the next start
    // offers it back), and so are the words typed on for it. A command (the quit key among
    // them) ends that and acts as usual, after the text is kept.
    auto pending = container_.read(thought_editor::pendingNoteWritesProvider);
    if (!pending) {
        design::TypeAhead::release(*this);
        return;
    }
    auto id = std::make_shared<std::optional<std::int64_t>>();
    design::TypeAhead::takeText(*this, [pending, failure, id](const std::string& text) {
        if (text::trim(text).empty()) {
            if (*id) {
                pending->unsaved().release(**id);  // typed and taken back
                id->reset();
            }
            return;
        }
        if (!*id) {
            *id = pending->unsaved().idForNewNote();
        }
        (void)keepWithoutNote(pending, **id, "", text, failure);
    });
}

void HomeScreen::moveNotes(std::vector<std::int64_t> ids, std::optional<std::int64_t> target) {
    if (ids.empty()) {
        return;
    }
    auto repository = container_.read(notes::thoughtsRepositoryProvider);
    std::string label = "Home";
    if (target) {
        const auto river = findRiver(*data_->folders, *target);
        label = river ? river->name : "folder";
    }
    const bool group = ids.size() > 1;
    if (target != selectedRiver()) {
        markMoving(ids);  // their rows leave this list with the move's exit
    }
    std::weak_ptr<bool> alive = alive_;
    spawn(
        [](HomeScreen* self, std::weak_ptr<bool> alive,
           std::shared_ptr<notes::ThoughtsRepository> repo, std::vector<std::int64_t> ids,
           std::optional<std::int64_t> target, std::string label, bool group) -> Task<void> {
            auto moving = moveThoughts(*repo, ids, target);
            const NoteMoveResult result = co_await std::move(moving);
            if (!alive.lock()) {
                co_return;
            }
            if (result.moved.size() < ids.size()) {
                // Notes that did not move keep their rows; the moved ones have already left.
                std::vector<std::int64_t> stayed;
                for (const std::int64_t id : ids) {
                    if (std::none_of(result.moved.begin(), result.moved.end(),
                                     [id](const NoteMove& m) { return m.thoughtId == id; })) {
                        stayed.push_back(id);
                    }
                }
                self->clearExitMarks(stayed);
            }
            self->container_.notifier(thoughtMultiSelectionProvider)->clear();
            if (!result.requestedAny) {
                co_return;  // everything was already there
            }
            if (target) {
                self->container_.notifier(notes::folderArrivalProvider)->announce(*target);
            }
            const MoveSnackbar shown = moveSnackbar(result, group);
            HomeSnackbar message = toast(shown.message, shown.isError);
            if (shown.offersUndo) {
                message.duration = kMoveSnackbar;
                message.tappableText = label;
                message.onTappableText = [self, alive, target] {
                    if (alive.lock()) {
                        self->openRiver(target, target);
                    }
                };
                message.actionLabel = "Undo";
                const std::vector<NoteMove> moved = result.moved;
                message.onAction = [self, alive, repo, moved, group] {
                    spawn(
                        [](HomeScreen* self, std::weak_ptr<bool> alive,
                           std::shared_ptr<notes::ThoughtsRepository> repo,
                           std::vector<NoteMove> moved, bool group) -> Task<void> {
                            auto undoing = undoMoves(*repo, moved);
                            const std::size_t undone = co_await std::move(undoing);
                            if (!alive.lock()) {
                                co_return;
                            }
                            const bool fromHome = moved.size() == 1 && !moved.front().from;
                            const MoveSnackbar back =
                                undoSnackbar(undone, moved.size(), group, fromHome);
                            self->snackbar(toast(back.message, back.isError));
                        }(self, alive, repo, moved, group),
                        "undo move");
                };
            }
            self->snackbar(std::move(message));
        }(this, alive, repository, std::move(ids), target, label, group),
        "move notes");
}

bool HomeScreen::stepBack() {
    if (phoneAiOpen_) {
        setPhoneAiOpen(false);
        return true;
    }
    if (recentNotes_ && recentNotes_->isOpen()) {
        recentNotes_->close();
        return true;
    }
    auto selection = container_.notifier(thoughtMultiSelectionProvider);
    if (!selection_.isEmpty()) {
        selection->clear();
        return true;
    }
    if (selectedRiver()) {
        container_.notifier(notes::selectedRiverIdProvider)->select(std::nullopt);
        return true;
    }
    if (!desktop_ && phonePage_ == "folders") {
        closePhoneFolders();
        return true;
    }
    if (!desktop_ && phonePage_ != "list") {
        showPhonePage("list");
        return true;
    }
    return false;
}

void HomeScreen::onHierarchyChanged(Gtk::Widget*) {
    windowKey_.disconnect();
    auto* toplevel = dynamic_cast<Gtk::Window*>(get_toplevel());
    if (foldersSlide_) {
        foldersSlide_->attachPageDrag(toplevel);
    }
    if (auto* window = toplevel) {
        // After the focused widget and its parents: an editor's pop-up or a field keeps Escape.
        windowKey_ =
            window->signal_key_press_event().connect(sigc::mem_fun(*this, &HomeScreen::onKey));
    }
}

void HomeScreen::show_all_vfunc() {
    Gtk::Box::show_all_vfunc();
    // The app shows its whole window with show_all once it is built: left to the first
    // allocation, the rail, the sidebar and the phone parts all drew in the first frame and the
    // layout came a frame later. In a window the layout is known from the window's size now.
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    if (window == nullptr) {
        // Not in a window yet: the layout last worked out, once there is one.
        if (layoutWidth_ > 0) {
            const bool known = layoutKnown_;
            applyLayout(layoutWidth_, layoutHeight_);
            layoutKnown_ = known;
        }
        return;
    }
    int w = 0;
    int h = 0;
    window->get_size(w, h);
    applyLayout(w, h);
    scheduleRefresh();  // the list's folder rows depend on the layout
}

bool HomeScreen::onKey(GdkEventKey* event) {
    if (!get_mapped() || !get_is_drawable()) {
        return false;  // another page lies over the home
    }
    const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
    const bool control = (mods & (GDK_CONTROL_MASK | GDK_META_MASK)) != 0;
    const guint key = gdk_keyval_to_lower(event->keyval);
    if (event->keyval == GDK_KEY_Escape && mods == 0) {
        return stepBack();
    }
    const guint others = mods & ~(GDK_CONTROL_MASK | GDK_META_MASK);
    if (control && others == GDK_SHIFT_MASK && key == GDK_KEY_t) {
        // The tabs show only beside the desktop list: elsewhere a reopened tab would lie unseen.
        if (!desktop_) {
            return false;
        }
        editor_.workspace().reopenClosedTab();
        return true;
    }
    if (control && others == 0) {
        switch (key) {
            case GDK_KEY_n:
                newNote();
                return true;
            case GDK_KEY_t:
                if (desktop_) {
                    // What is typed while the tab's note is made is its title's.
                    design::TypeAhead::holdFor(*this);
                    spawn(
                        [](HomeScreen* self, std::weak_ptr<bool> alive,
                           Task<std::optional<std::int64_t>> opening) -> Task<void> {
                            const auto id = co_await std::move(opening);
                            if (!id && alive.lock()) {
                                design::TypeAhead::release(*self);
                            }
                        }(this, alive_, editor_.workspace().openBlankNote()),
                        "new tab");
                } else {
                    newNote();
                }
                return true;
            case GDK_KEY_w:
                if (!desktop_ || editor_.workspace().state().panes().empty()) {
                    return false;  // no tab to close: the key goes on
                }
                editor_.workspace().closeActiveTab();
                return true;
            case GDK_KEY_f:
            case GDK_KEY_space:
                handleSearchTap();
                return true;
            case GDK_KEY_j:
                if (!desktop_ || !aiEnabled()) {
                    return false;
                }
                toggleChat();
                return true;
            case GDK_KEY_d:
                if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
                    window->unset_focus();
                }
                container_.notifier(notes::selectedRiverIdProvider)->select(std::nullopt);
                return true;
            default:
                break;
        }
    }
    return false;
}

void HomeScreen::promptNewFolder(std::optional<std::int64_t> parentId) {
    std::optional<std::string> parentName;
    if (parentId) {
        if (const auto parent = findRiver(*data_->folders, *parentId)) {
            parentName = parent->name;
        }
    }
    // A top-level folder made while a folder is open: the dialog says it will not go in there.
    std::optional<std::string> placement;
    if (!parentId) {
        if (const auto open = selectedRiver()) {
            const auto shown = findRiver(*data_->folders, *open);
            placement = shown ? "At the top level, not inside " + shown->name
                              : std::string("At the top level");
        }
    }
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    const auto seed = static_cast<std::uint64_t>(g_get_real_time());
    auto dialog = std::make_shared<FolderDialog>(window, FolderDialog::Mode::create, parentName, "",
                                                 std::nullopt, seed, placement);
    auto repository = container_.read(notes::riversRepositoryProvider);
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<FolderDialog> weakDialog = dialog;
    dialog->onSubmit = [this, alive, weakDialog, repository, parentId](FolderDialogAnswer answer) {
        spawn(
            [](HomeScreen* self, std::weak_ptr<bool> alive, std::weak_ptr<FolderDialog> dialog,
               std::shared_ptr<notes::RiversRepository> repo, FolderDialogAnswer answer,
               std::optional<std::int64_t> parent) -> Task<void> {
                bool created = false;
                std::exception_ptr failure;
                try {
                    auto creating = repo->createRiver(answer.name, answer.color, parent);
                    co_await std::move(creating);
                    created = true;
                } catch (const notes::RiverStateError& e) {
                    // Only a parent gone meanwhile is the user's to fix from here.
                    debugLog(std::string("Creating a folder failed: ") + e.what());
                    if (alive.lock() && parent) {
                        self->snackbar(
                            toast("That folder no longer exists. Try again from where you are now.",
                                  true));
                    }
                } catch (...) {
                    failure = std::current_exception();
                }
                if (auto open = dialog.lock()) {
                    open->finish(created);
                }
                if (failure) {
                    // Not the parent: the app's error handling reports it; the dialog keeps its
                    // input for another try.
                    std::rethrow_exception(failure);
                }
            }(this, alive, weakDialog, repository, std::move(answer), parentId),
            "create folder");
    };
    // The dialog owns itself while shown.
    dialog->signal_hide().connect([dialog]() mutable {
        Glib::signal_idle().connect_once([dialog]() mutable { dialog.reset(); });
    });
    dialog->present();
}

}  // namespace kestrova::home
