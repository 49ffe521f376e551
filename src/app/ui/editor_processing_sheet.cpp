/*
 * Opens a note's processing pane in a popover and supplies the functions the pane calls for
 * writes, dialogs, messages and navigation. open() replaces any earlier pane, subscribes to the
 * folders on first use, fills in the ports and hands them to the new pane; close() takes it down
 * again. Callbacks can run after the sheet or the editor has gone, so many check a weak copy of
 * `alive_` first, while those that must still work then capture the root function and the
 * container instead. attachTo() has to come before open(), which otherwise shows nothing.
 */
#include "app/ui/editor_processing_sheet.h"

#include <glibmm/main.h>

#include <chrono>
#include <string>
#include <utility>

#include "app/frame/ui/custom_snackbar.h"
#include "features/home_screen/widgets/date_time_dialog.h"
#include "features/home_screen/widgets/processing_pane.h"
#include "features/notifications/services/notification_permission_prompt.h"
#include "features/notifications/widgets/notification_permission_dialog.h"
#include "features/notifications/widgets/reminder_sheet_window.h"
#include "features/sensitive/widgets/sensitive_prompts.h"
#include "notes/providers/folder_providers.h"
#include "notes/providers/list_display_flags.h"
#include "notes/providers/note_lists.h"
#include "notes/providers/repository_providers.h"
#include "notes/repositories/task_metadata_repository.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::app {

namespace {

SnackbarOptions messageOptions(bool isError) {
    SnackbarOptions options;
    options.isError = isError;
    return options;
}

}  // namespace

EditorProcessingSheet::EditorProcessingSheet(ProviderContainer& container,
                                             std::function<Gtk::Widget*()> root)
    : container_(container), root_(std::move(root)) {}

// `alive_` is declared last and so is destroyed first: weak copies held by handlers have expired
// before the popover and the folder subscription are torn down.
EditorProcessingSheet::~EditorProcessingSheet() = default;

void EditorProcessingSheet::attachTo(Gtk::Widget& page) {
    page_ = &page;
    // Leaving the editor takes its pane along.
    page.signal_unmap().connect([this, alive = std::weak_ptr<bool>(alive_)] {
        // The handler stays connected to the page, which may outlast this sheet.
        if (alive.lock()) {
            close();
        }
    });
}

// A null `folders` keeps the last known list. An error counts as failed only when no list came
// with it: three folders, one of them deleted, together with an error give two live folders and no
// failure. An open pane is told in either case.
void EditorProcessingSheet::setFolders(const std::vector<db::River>* folders, bool failed) {
    foldersFailed_ = failed && folders == nullptr;
    if (folders != nullptr) {
        std::vector<db::River> live;
        for (const db::River& r : *folders) {
            if (!r.deleted) {
                live.push_back(r);
            }
        }
        folders_ = std::move(live);
    }
    if (pane_ != nullptr) {
        pane_->setFolders(folders_, foldersFailed_);
    }
}

void EditorProcessingSheet::close() {
    // Cleared first, so folder updates and pane messages no longer reach a pane that is going
    // away.
    pane_ = nullptr;
    if (!popover_) {
        return;
    }
    popover_->popdown();
    // The pane may be closing from inside one of its own handlers: it goes once that returned.
    std::shared_ptr<Gtk::Popover> old(std::move(popover_));
    // The empty callback exists only to hold the last reference: the popover and its pane are
    // destroyed when the idle slot is released. A shared pointer is used because a slot must be
    // copyable, which a lambda holding a unique pointer is not.
    Glib::signal_idle().connect_once([old] {});
}

void EditorProcessingSheet::open(const db::Thought& note) {
    // Runs before the check below, so the previous note's pane goes even when the new one cannot
    // be shown.
    close();
    if (page_ == nullptr || !page_->get_mapped()) {
        return;
    }
    // Made on the first open and kept for later ones, so a reopened pane starts with the folders
    // already received.
    if (!folderStream_.isActive()) {
        folderStream_ = container_.listen(
            notes::riversStreamProvider,
            [this](const AsyncValue<std::vector<db::River>>& value) {
                setFolders(value.valueOrNull(), value.hasError());
            },
            true);
    }

    auto repo = container_.read(notes::thoughtsRepositoryProvider);
    auto tasks = container_.read(notes::taskMetadataRepositoryProvider);
    std::weak_ptr<bool> alive = alive_;
    // Looked up at each use, not once here, so a dialog gets the window the page is in at that
    // moment. It reads `page_` through `this`.
    auto window = [this] {
        return page_ ? dynamic_cast<Gtk::Window*>(page_->get_toplevel()) : nullptr;
    };
    notes::ProcessingPorts p = notes::repositoryProcessingWrites(repo, tasks);
    p.pickDateTime = [alive,
                      window](std::optional<DateTime> initial) -> Task<std::optional<DateTime>> {
        // Has to precede window(), which uses the sheet; a sheet that has gone answers like a
        // dialog closed without a choice.
        if (!alive.lock()) {
            co_return std::nullopt;
        }
        auto asking = home::askDateTime(window(), "Pick a time", initial);
        co_return co_await std::move(asking);
    };
    p.editReminder = [alive, window](
                         std::optional<std::string> text,
                         std::optional<DateTime> at) -> Task<std::optional<notes::ReminderEdit>> {
        if (!alive.lock()) {
            co_return std::nullopt;
        }
        auto asking = notifications::askReminderInWindow(window(), std::move(text), at);
        const auto result = co_await std::move(asking);
        // Three outcomes: no result means no edit at all, `remove` yields an edit that only
        // deletes the reminder, and otherwise the new time and note are passed on.
        if (!result) {
            co_return std::nullopt;
        }
        if (result->remove) {
            co_return notes::ReminderEdit{true};
        }
        co_return notes::ReminderEdit{false, result->reminderAt, result->note};
    };
    p.promptAfterFirstReminder = [this, alive, window]() -> Task<void> {
        notifications::PermissionPromptView view;
        view.ask = [window]() { return notifications::askNotificationPermission(window()); };
        view.mounted = [alive] { return !alive.expired(); };
        view.message = [this, alive](const std::string& text, bool error) {
            if (alive.lock() && page_ != nullptr) {
                showCustomSnackbar(*page_, text, messageOptions(error));
            }
        };
        return notifications::promptAfterFirstReminder(
            container_.read(notifications::notificationPermissionPromptServiceProvider),
            std::move(view));
    };
    p.paneMessage = [this, alive](std::string text, bool isError) {
        // Needs an open pane as well as a living sheet, so a message that arrives after close() is
        // dropped.
        if (alive.lock() && pane_ != nullptr && page_ != nullptr) {
            showCustomSnackbar(*page_, text, messageOptions(isError));
        }
    };
    // On the window, so a move's Undo still works after the editor went.
    p.rootMessage = [root = root_](notes::PaneRootMessage message) {
        Gtk::Widget* host = root ? root() : nullptr;
        if (host == nullptr) {
            return;
        }
        SnackbarOptions shown = messageOptions(message.isError);
        shown.belowTopAppBar = true;
        if (!message.icon.empty()) {
            shown.icon = std::move(message.icon);
        }
        // The tappable text is passed on only together with its handler. The handler runs first,
        // then `done` tells the snackbar that the tap was dealt with.
        if (message.onTappableText) {
            shown.tappableText = std::move(message.tappableText);
            shown.onTappableTextPressed =
                [tapped = std::move(message.onTappableText)](std::function<void()> done) {
                    tapped();
                    done();
                };
        }
        if (message.action) {
            shown.actionLabel = std::move(message.actionLabel);
            shown.onActionPressed = [action =
                                         std::move(message.action)](std::function<void()> done) {
                action();
                done();
            };
            // Only a message with an action gets these five seconds; others keep the default
            // duration.
            shown.duration = std::chrono::seconds(5);
        }
        showCustomSnackbar(*host, message.text, std::move(shown));
    };
    p.close = [this, alive]() -> Task<void> {
        if (alive.lock()) {
            close();
        }
        co_return;
    };
    // The list hooks stay unset: no list on this screen plays the move, and the home list
    // follows the database when it shows again.
    p.announceArrival = [this, alive](std::int64_t riverId) {
        if (alive.lock()) {
            container_.notifier(notes::folderArrivalProvider)->announce(riverId);
        }
    };
    p.folderName = [this](std::int64_t riverId) {
        // Searches the live folders at the time of the call; an unknown or deleted id, or no list
        // yet, falls through to the generic word below.
        for (const db::River& r : folders_.value_or(std::vector<db::River>{})) {
            if (r.id == riverId) {
                return r.name;
            }
        }
        return std::string("river");
    };
    p.folderSensitive = [this](std::int64_t riverId) {
        return notes::sensitiveRiverScopeOf(folders_.value_or(std::vector<db::River>{}))
            .contains(riverId);
    };
    // The message outlives the editor: its tap uses the window and the app's state only.
    p.openDestination = [&container = container_, root = root_](std::optional<std::int64_t> riverId,
                                                                bool sensitive) -> Task<void> {
        // Unlocking is asked for only when the target is a folder, is sensitive and access is
        // currently hidden. A refused unlock leaves the selection as it was; a null id is selected
        // without asking.
        if (riverId && sensitive && container.read(sensitive::sensitiveAccessProvider).isHidden()) {
            Gtk::Widget* host = root ? root() : nullptr;
            if (host == nullptr) {
                co_return;
            }
            auto unlocking = sensitive::requestSensitiveUnlock(container, *host);
            if (!co_await std::move(unlocking)) {
                co_return;
            }
        }
        container.notifier(notes::selectedRiverIdProvider)->select(riverId);
    };

    popover_ = std::make_unique<Gtk::Popover>(*page_);
    popover_->set_name("editor-processing-popover");
    popover_->set_position(Gtk::POS_BOTTOM);
    popover_->set_modal(true);
    // Under the editor's top bar, in the middle: where the actions menu was.
    Gdk::Rectangle at(page_->get_allocated_width() / 2, 48, 1, 1);
    // On a page 800 wide this is a single pixel at (400, 48), and the popover hangs below it.
    popover_->set_pointing_to(at);
    // The popover owns the managed pane and `pane_` merely borrows it. The ports are moved in
    // here, so they must all be set by now.
    auto* pane = Gtk::make_managed<home::ProcessingPaneView>(note, std::move(p));
    pane->destinationPicker().setMotionEnabled(container_.read(riverTreeMotionEnabledProvider));
    // Hands over whatever is known so far; later lists arrive through setFolders(), which finds
    // the pane through `pane_`.
    pane->setFolders(folders_, foldersFailed_);
    pane->closeButton().signal_clicked().connect([this] { close(); });
    pane_ = pane;
    popover_->add(*pane);
    // Escape or a click outside ends the processing.
    popover_->signal_closed().connect([this, alive] {
        Glib::signal_idle().connect_once([this, alive] {
            if (alive.lock()) {
                close();
            }
        });
    });
    pane->show();
    popover_->popup();
}

}  // namespace kestrova::app
