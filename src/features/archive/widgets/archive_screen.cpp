/*
 * Shows the archived notes under a header bar and lets the user recover or delete one note or a
 * whole selection. Rows from the provider go through listen to showRows, which keeps or creates an
 * item for each note and records the display order in ids_; refreshChrome then sets the title,
 * buttons and item marks. Clicks and keys change the selection in multiSelectProvider, whose
 * listener calls refreshChrome, so the screen keeps no second copy of it. Bulk actions pass
 * through confirmBulk to a coroutine, while a single item acts through the port it was given.
 */
#include "features/archive/widgets/archive_screen.h"

#include <gtkmm/image.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include "core/log/debug_log.h"
#include "core/text/whitespace.h"
#include "features/archive/providers/archive_providers.h"
#include "features/archive/services/archive_repository.h"
#include "features/archive/widgets/archive_styles.h"
#include "notes/providers/folder_providers.h"

namespace kestrova::archive {

ArchiveScreen::ArchiveScreen(ProviderContainer& container, ArchiveHost host)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container), host_(std::move(host)) {
    set_name("archive-screen");
    get_style_context()->add_class("app-gradient-background");
    bar_.set_border_width(8);
    back_.set_image_from_icon_name("go-previous-symbolic");
    back_.set_tooltip_text("Back");
    back_.signal_clicked().connect([this] {
        // In selection mode the first press only ends the selection; leaving the screen takes a
        // second one.
        if (container_.read(multiSelectProvider).isActive) {
            container_.notifier(multiSelectProvider)->exit();
        } else if (host_.pop) {
            host_.pop();
        }
    });
    title_.set_xalign(0);
    installArchiveStyles();
    title_.get_style_context()->add_class("archive-title");
    allFolders_.set_name("archive-all-folders");
    allFolders_.set_tooltip_text("Show the archived notes of every folder");
    // Each visit starts at the open folder's archive, as the title says.
    container_.notifier(archiveAllFoldersProvider)->showAllFolders(false);
    allFolders_.signal_toggled().connect([this] {
        // refreshChrome also sets this button from the provider, and that can emit the same
        // signal. Writing only when the two differ keeps button and provider from setting each
        // other off in turn.
        if (container_.read(archiveAllFoldersProvider) != allFolders_.get_active()) {
            container_.notifier(archiveAllFoldersProvider)
                ->showAllFolders(allFolders_.get_active());
        }
    });
    multiSelect_.set_image_from_icon_name("checkbox-symbolic");
    multiSelect_.set_tooltip_text("Multi-select");
    multiSelect_.signal_clicked().connect([this] {
        container_.notifier(multiSelectProvider)->enter();
        // The button hides in selection mode: the keys (Delete, Ctrl+R, Escape) need the
        // focus on the screen, not on a hidden button.
        grab_focus();
    });
    recoverSelected_.set_image_from_icon_name("edit-undo-symbolic");
    recoverSelected_.set_tooltip_text("Recover selected");
    recoverSelected_.set_name("archive-recover-selected");
    recoverSelected_.signal_clicked().connect([this] { confirmBulk(true); });
    deleteSelected_.set_image_from_icon_name("edit-delete-symbolic");
    deleteSelected_.set_tooltip_text("Delete selected");
    deleteSelected_.set_name("archive-delete-selected");
    deleteSelected_.get_style_context()->add_class("destructive-action");
    deleteSelected_.signal_clicked().connect([this] { confirmBulk(false); });
    cancel_.signal_clicked().connect([this] { container_.notifier(multiSelectProvider)->exit(); });
    bar_.pack_start(back_, Gtk::PACK_SHRINK);
    bar_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
    bar_.pack_start(allFolders_, Gtk::PACK_SHRINK);
    // All four buttons are packed once, and refreshChrome decides which show: the multi-select
    // button outside selection mode, the other three inside it.
    for (Gtk::Button* b : {&multiSelect_, &recoverSelected_, &deleteSelected_, &cancel_}) {
        bar_.pack_start(*b, Gtk::PACK_SHRINK);
    }
    pack_start(bar_, Gtk::PACK_SHRINK);

    auto* errorText = Gtk::make_managed<Gtk::Label>("Couldn't load your archive");
    auto* errorDetail =
        Gtk::make_managed<Gtk::Label>("Something interrupted loading archived notes.");
    error_.pack_start(*errorText, Gtk::PACK_SHRINK);
    error_.pack_start(*errorDetail, Gtk::PACK_SHRINK);
    error_.pack_start(retry_, Gtk::PACK_SHRINK);
    error_.set_valign(Gtk::ALIGN_CENTER);
    error_.set_halign(Gtk::ALIGN_CENTER);
    // The screen does not reload by itself here: the provider is made to load anew, and the
    // listener set in listen shows the outcome.
    retry_.signal_clicked().connect([this] { container_.invalidate(archivedThoughtsProvider); });

    auto* emptyIcon = Gtk::make_managed<Gtk::Image>();
    emptyIcon->set_from_icon_name("folder-symbolic", Gtk::ICON_SIZE_DIALOG);
    emptyIcon->set_pixel_size(56);
    auto* emptyTitle = Gtk::make_managed<Gtk::Label>("No archived notes");
    auto* emptyText = Gtk::make_managed<Gtk::Label>(
        "Notes you archive will appear here, out of the way but never lost.");
    emptyText->set_line_wrap(true);
    emptyText->set_justify(Gtk::JUSTIFY_CENTER);
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{emptyIcon, emptyTitle, emptyText}) {
        empty_.pack_start(*w, Gtk::PACK_SHRINK);
    }
    empty_.set_margin_start(32);
    empty_.set_margin_end(32);
    empty_.set_margin_top(24);
    empty_.set_margin_bottom(24);
    empty_.set_valign(Gtk::ALIGN_CENTER);
    empty_.set_halign(Gtk::ALIGN_CENTER);

    list_.set_border_width(8);
    list_.set_halign(Gtk::ALIGN_CENTER);
    scroller_.add(list_);
    // With no horizontal scrolling the scroller asks for the full width of the list, and only the
    // height scrolls.
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // showRows and listen choose a page by these names, so a name changed here must be changed
    // there too.
    body_.add(loading_, "loading");
    body_.add(error_, "error");
    body_.add(empty_, "empty");
    body_.add(scroller_, "list");
    pack_start(body_, Gtk::PACK_EXPAND_WIDGET);

    // A box does not take the focus by default, and without this the grab_focus calls would have
    // no effect.
    set_can_focus(true);
    // GTK offers a key press to the focused widget and then to its parents, so onKey also sees
    // keys that an inner widget leaves unhandled. The false puts it before the default handler,
    // which a true result then skips.
    signal_key_press_event().connect(sigc::mem_fun(*this, &ArchiveScreen::onKey), false);
    // show_all also shows the buttons that refreshChrome hides, so it has to run before the
    // listeners are set. It comes before the page choice as well, because a stack switches only to
    // a visible child.
    show_all();
    body_.set_visible_child("loading");
    listen();
}

ArchiveScreen::~ArchiveScreen() {
    // Tokens handed to item actions and dialog answers report the screen as gone from here on,
    // before any member is destroyed.
    guard_.dispose();
}

// The item stays owned by items_, so the pointer holds only until showRows drops that note. An id
// that is not listed gives null.
ArchivedThoughtItem* ArchiveScreen::item(std::int64_t id) {
    const auto it = items_.find(id);
    return it == items_.end() ? nullptr : it->second.get();
}

void ArchiveScreen::listen() {
    subscriptions_.push_back(container_.listen(
        archivedThoughtsProvider,
        [this](const AsyncValue<std::vector<db::Thought>>& value) {
            // Settled rows go to the list even if the value carries an error as well. While a
            // reload still holds the old rows and has no error, neither branch runs and the
            // current page stays.
            if (const auto* rows = value.valueOrNull(); rows && !value.isLoading()) {
                showRows(*rows);
            } else if (value.hasError()) {
                body_.set_visible_child("error");
            }
        },
        true));
    // This listener and the three after it ignore the value they receive, since refreshChrome
    // reads everything it needs from the container. A change in any of them thus gives the same
    // full refresh.
    subscriptions_.push_back(container_.listen(
        multiSelectProvider, [this](const MultiSelectState&) { refreshChrome(); }, true));
    subscriptions_.push_back(container_.listen(
        notes::selectedRiverIdProvider,
        [this](const std::optional<std::int64_t>&) { refreshChrome(); }, true));
    subscriptions_.push_back(container_.listen(
        archiveAllFoldersProvider, [this](const bool&) { refreshChrome(); }, true));
    subscriptions_.push_back(container_.listen(
        notes::riversStreamProvider,
        [this](const AsyncValue<std::vector<db::River>>&) { refreshChrome(); }, true));
}

void ArchiveScreen::showRows(const std::vector<db::Thought>& rows) {
    // Items for notes that are still listed move into this map and keep their widget. Until it
    // replaces items_, the moved entries there hold null, so nothing may call refreshChrome in
    // between, as it follows every pointer.
    std::map<std::int64_t, std::unique_ptr<ArchivedThoughtItem>> kept;
    ids_.clear();
    for (const db::Thought& row : rows) {
        ids_.push_back(row.id);
        auto it = items_.find(row.id);
        if (it != items_.end()) {
            // GTK refuses to pack a widget that still has a parent, so a kept item leaves the list
            // before the loop below packs it again.
            list_.remove(*it->second);
            kept.emplace(row.id, std::move(it->second));
            continue;
        }
        ArchivedItemPorts ports;
        ports.onSelect = [this](std::int64_t id, bool shift) { select(id, shift); };
        ports.runAction = [this, token = guard_.token()](std::int64_t id, PendingAction action,
                                                         std::function<void(bool)> done) {
            auto repository = container_.read(archiveRepositoryProvider);
            // The lambda captures nothing and takes all it needs as parameters. Those are stored
            // in the coroutine's frame, while captures would be lost with the temporary lambda at
            // the first suspension. The shared pointer also keeps the repository alive until the
            // action ends.
            spawn(
                [](std::shared_ptr<ArchiveRepository> repo, std::int64_t id, PendingAction action,
                   std::function<void(bool)> done, LifetimeToken token,
                   ArchiveScreen* screen) -> Task<void> {
                    const bool recover = action == PendingAction::recover;
                    try {
                        if (recover) {
                            co_await repo->restoreThought(id);
                        } else {
                            co_await repo->deletePermanently(id);
                        }
                        done(true);
                    } catch (...) {
                        debugLog(std::string(recover ? "Failed to recover thought "
                                                     : "Failed to delete thought ") +
                                     std::to_string(id),
                                 {}, std::current_exception());
                        done(false);
                        // The screen is a plain pointer here and may be gone after the wait, so
                        // the token is asked before the message is shown.
                        if (token.isAlive()) {
                            screen->toast({recover ? "Could not recover. Try again."
                                                   : "Could not delete. Try again.",
                                           "dialog-error-symbolic", true});
                        }
                    }
                }(std::move(repository), id, action, std::move(done), token, this),
                "archive item action");
        };
        kept.emplace(row.id, std::make_unique<ArchivedThoughtItem>(row, std::move(ports)));
    }
    // Items that left the list go, and with them any countdown they had.
    items_ = std::move(kept);
    // pack_start appends, so packing in the order of ids_ gives the provider's order. For rows 8,
    // 3, 5 with only 3 and 5 kept, all three are packed again and 8 comes first.
    for (std::int64_t id : ids_) {
        list_.pack_start(*items_.at(id), Gtk::PACK_SHRINK);
    }
    body_.set_visible_child(ids_.empty() ? "empty" : "list");
    // New items do not know the selection yet; this call marks them, and it needs the finished
    // items_.
    refreshChrome();
}

void ArchiveScreen::refreshChrome() {
    const MultiSelectState& selection = container_.read(multiSelectProvider);
    if (selection.isActive) {
        title_.set_text(std::to_string(selection.selectedIds.size()) + " selected");
    } else {
        std::string title = "Archive";
        const bool all = container_.read(archiveAllFoldersProvider);
        // The folder's name is added only when a folder is selected, its switch for all folders is
        // off, the folder list has loaded and the trimmed name is not empty. A folder named " Work
        // " gives "Archive - Work"; in other cases the title stays "Archive".
        if (const auto riverId = container_.read(notes::selectedRiverIdProvider); riverId && !all) {
            const auto rivers = container_.read(notes::riversStreamProvider);
            if (const auto* list = rivers.valueOrNull()) {
                for (const db::River& r : *list) {
                    const auto name = text::trim(r.name);
                    if (r.id == *riverId && !name.empty()) {
                        title = "Archive - " + std::string(name);
                    }
                }
            }
        }
        title_.set_text(title);
    }
    multiSelect_.set_visible(!selection.isActive);
    // Without a selected folder the archive already covers every folder, so the switch would
    // change nothing and is hidden.
    allFolders_.set_visible(!selection.isActive &&
                            container_.read(notes::selectedRiverIdProvider).has_value());
    allFolders_.set_active(container_.read(archiveAllFoldersProvider));
    for (Gtk::Button* b : {&recoverSelected_, &deleteSelected_, &cancel_}) {
        b->set_visible(selection.isActive);
    }
    // An active selection can be empty, right after enter or once the last id is toggled off, and
    // then there is nothing to recover or delete.
    recoverSelected_.set_sensitive(!selection.selectedIds.empty());
    deleteSelected_.set_sensitive(!selection.selectedIds.empty());
    for (auto& [id, item] : items_) {
        item->setSelection(selection.isActive, selection.selectedIds.contains(id));
    }
}

void ArchiveScreen::select(std::int64_t id, bool shift) {
    // The focus comes back to the screen on each click, so that the selection keys reach onKey.
    grab_focus();
    auto selection = container_.notifier(multiSelectProvider);
    // Shift works outside selection mode too: selectRange then starts a selection with this note
    // alone. A plain click outside the mode changes no selection.
    if (shift) {
        selection->selectRange(ids_, id);
    } else if (container_.read(multiSelectProvider).isActive) {
        selection->toggle(id);
    }
}

bool ArchiveScreen::onKey(GdkEventKey* event) {
    const bool ctrl = (event->state & GDK_CONTROL_MASK) != 0;
    const bool active = container_.read(multiSelectProvider).isActive;
    if (ctrl && (event->keyval == GDK_KEY_a || event->keyval == GDK_KEY_A)) {
        auto selection = container_.notifier(multiSelectProvider);
        // enter empties the selection first, and the loop depends on it: toggle would remove ids
        // that were already selected. With 3 selected out of 3, 5 and 8, all three end up
        // selected, and 8, the last one toggled, is the anchor.
        selection->enter();
        for (std::int64_t id : ids_) {
            selection->toggle(id);
        }
        return true;
    }
    if (!active || container_.read(multiSelectProvider).selectedIds.empty()) {
        return false;
    }
    if (event->keyval == GDK_KEY_Delete) {
        confirmBulk(false);
        return true;
    }
    if (ctrl && (event->keyval == GDK_KEY_r || event->keyval == GDK_KEY_R)) {
        confirmBulk(true);
        return true;
    }
    if (event->keyval == GDK_KEY_Escape) {
        container_.notifier(multiSelectProvider)->exit();
        return true;
    }
    return false;
}

void ArchiveScreen::confirmBulk(bool recover) {
    // The count in the question is taken now, but the ids are read only after the answer. The
    // dialog is modal, so the user cannot click other notes in the meantime.
    const std::size_t count = container_.read(multiSelectProvider).selectedIds.size();
    if (count == 0) {
        return;
    }
    // For a screen that is not inside a window, get_toplevel gives a widget that is no window; the
    // cast then yields null and the dialog opens without a parent.
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    auto dialog =
        std::make_shared<Gtk::MessageDialog>(recover ? "Recover notes" : "Delete notes", false,
                                             Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
    if (window != nullptr) {
        dialog->set_transient_for(*window);
    }
    dialog->set_secondary_text(recover ? recoverQuestion(count) : deleteQuestion(count));
    dialog->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    auto* confirm = dialog->add_button(recover ? "Recover" : "Delete", Gtk::RESPONSE_OK);
    if (!recover) {
        confirm->get_style_context()->add_class("destructive-action");
    }
    dialog->signal_response().connect([this, dialog, recover, token = guard_.token()](int r) {
        dialog->hide();
        // Closing the dialog in another way than by its confirm button gives a different response,
        // so it counts as a cancel. The token is checked before a member function is called on the
        // screen.
        if (r == Gtk::RESPONSE_OK && token.isAlive()) {
            spawn(recover ? recoverSelected() : deleteSelected(), "archive bulk action");
        }
    });
    dialog->show();
}

Task<void> ArchiveScreen::recoverSelected() {
    const auto& state = container_.read(multiSelectProvider);
    // The state is a reference to what the provider holds and can change during the waits below,
    // so the ids are copied first. They come from a set and therefore run in ascending order, not
    // in display order.
    const std::vector<std::int64_t> ids(state.selectedIds.begin(), state.selectedIds.end());
    auto repository = container_.read(archiveRepositoryProvider);
    const LifetimeToken token = guard_.token();
    // A failure stops here: selection mode stays and no toast shows.
    for (std::int64_t id : ids) {
        // Each note is restored in a transaction of its own, unlike in deleteSelected. If the
        // third of five fails, the first two stay recovered.
        co_await repository->restoreThought(id);
    }
    container_.notifier(multiSelectProvider)->exit();
    if (token.isAlive()) {
        toast({recoveredToast(ids.size()), "edit-undo-symbolic", false});
    }
}

Task<void> ArchiveScreen::deleteSelected() {
    const auto& state = container_.read(multiSelectProvider);
    const std::vector<std::int64_t> ids(state.selectedIds.begin(), state.selectedIds.end());
    auto repository = container_.read(archiveRepositoryProvider);
    const LifetimeToken token = guard_.token();
    // The whole selection goes into one transaction. If it fails, the exception leaves the
    // coroutine here, so the selection stays and no success message appears.
    co_await repository->deleteManyPermanently(ids);
    container_.notifier(multiSelectProvider)->exit();
    if (token.isAlive()) {
        toast({deletedToast(ids.size()), "edit-delete-symbolic", false});
    }
}

void ArchiveScreen::toast(ArchiveToast t) {
    // A host without this function is allowed, and the message is then dropped. The screen passes
    // itself as the widget the message belongs to.
    if (host_.showToast) {
        host_.showToast(*this, std::move(t));
    }
}

}  // namespace kestrova::archive
