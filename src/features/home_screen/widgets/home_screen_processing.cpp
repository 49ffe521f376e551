// The processing pane as the home screen hosts it: in a popover beside the note's row while
// processingThoughtIdProvider names the note, with the data layer's writes, the date and
// reminder pickers, the first-reminder prompt and the messages.
#include <gtkmm/messagedialog.h>

#include "features/home_screen/widgets/date_time_dialog.h"
#include "features/home_screen/widgets/home_screen.h"
#include "features/notifications/services/notification_permission_prompt.h"
#include "features/notifications/widgets/notification_permission_dialog.h"
#include "features/notifications/widgets/reminder_sheet_window.h"
#include "features/sensitive/widgets/sensitive_prompts.h"
#include "notes/providers/folder_providers.h"
#include "notes/providers/list_display_flags.h"
#include "notes/providers/note_lists.h"
#include "notes/providers/repository_providers.h"
#include "notes/providers/task_providers.h"
#include "notes/repositories/task_metadata_repository.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::home {

// Shows the pane for one note at a time and carries its requests to the rest of the app.
// processingThoughtIdProvider is the single switch: a change of it reaches followProcessing, which
// takes down the present pane and, for a note that is in the list, builds a sheet in a narrow
// window or a popover on the desktop. Closing works the same way, by setting the provider to
// nullopt, mostly after an exit animation. Each pane gets its own set of callbacks from
// processingPorts, and listenToProcessing keeps its folders current. Pickers set here are looked
// up when a callback runs and replace the built-in dialogs.
void HomeScreen::setProcessingPickers(DateTimePicker pickDateTime, ReminderEditor editReminder) {
    pickDateTime_ = std::move(pickDateTime);
    editReminder_ = std::move(editReminder);
}

// Starts from the repository's writes and adds what needs the screen. The pane may call these
// late, from a coroutine, so those that check the weak alive first do nothing or give nullopt once
// the screen is gone.
notes::ProcessingPorts HomeScreen::processingPorts() {
    auto repo = container_.read(notes::thoughtsRepositoryProvider);
    auto tasks = container_.read(notes::taskMetadataRepositoryProvider);
    std::weak_ptr<bool> alive = alive_;
    notes::ProcessingPorts p = notes::repositoryProcessingWrites(repo, tasks);
    p.pickDateTime = [this,
                      alive](std::optional<DateTime> initial) -> Task<std::optional<DateTime>> {
        if (!alive.lock()) {
            co_return std::nullopt;
        }
        if (pickDateTime_) {
            auto picking = pickDateTime_(initial);
            co_return co_await std::move(picking);
        }
        co_return runDateTimeDialog(dynamic_cast<Gtk::Window*>(get_toplevel()), "Pick a time",
                                    initial);
    };
    p.editReminder = [this, alive](
                         std::optional<std::string> text,
                         std::optional<DateTime> at) -> Task<std::optional<notes::ReminderEdit>> {
        if (!alive.lock()) {
            co_return std::nullopt;
        }
        if (editReminder_) {
            auto editing = editReminder_(text, at);
            co_return co_await std::move(editing);
        }
        // The reminder sheet, the one reminder editor.
        auto asking = notifications::askReminderInWindow(dynamic_cast<Gtk::Window*>(get_toplevel()),
                                                         std::move(text), at);
        const auto result = co_await std::move(asking);
        // Keeps apart two answers that look alike: no result at all becomes nullopt, while a
        // removal becomes an edit whose first field is true.
        if (!result) {
            co_return std::nullopt;
        }
        if (result->remove) {
            co_return notes::ReminderEdit{true};
        }
        co_return notes::ReminderEdit{false, result->reminderAt, result->note};
    };
    p.promptAfterFirstReminder = [this, alive]() -> Task<void> {
        notifications::PermissionPromptView view;
        view.ask = [this]() {
            return notifications::askNotificationPermission(
                dynamic_cast<Gtk::Window*>(get_toplevel()));
        };
        // Lets the prompt ask, between its own steps, whether the screen still exists.
        view.mounted = [alive] { return !alive.expired(); };
        view.message = [this, alive](const std::string& text, bool error) {
            if (alive.lock())
                snackbar(toast(text, error));
        };
        return notifications::promptAfterFirstReminder(
            container_.read(notifications::notificationPermissionPromptServiceProvider),
            std::move(view));
    };
    p.paneMessage = [this, alive](std::string text, bool isError) {
        // Shown only while a pane is open; rootMessage below asks just for the screen, so its
        // messages can still appear after the pane has closed.
        if (alive.lock() && processing_) {
            snackbar(toast(std::move(text), isError));
        }
    };
    p.rootMessage = [this, alive](notes::PaneRootMessage shown) {
        if (!alive.lock()) {
            return;
        }
        HomeSnackbar message = toast(std::move(shown.text), shown.isError);
        message.icon = std::move(shown.icon);
        if (shown.onTappableText) {
            message.tappableText = std::move(shown.tappableText);
            message.onTappableText = std::move(shown.onTappableText);
        }
        if (shown.action) {
            message.actionLabel = std::move(shown.actionLabel);
            message.onAction = std::move(shown.action);
            message.duration = std::chrono::seconds(5);
        }
        snackbar(std::move(message));
    };
    p.close = [this, alive]() -> Task<void> {
        if (alive.lock()) {
            // Only the popover has a motion object. With the sheet it is null, so the provider is
            // cleared directly and followProcessing hides the sheet at once.
            if (processingMotion_) {
                processingMotion_->closeAnimated();
            } else {
                container_.notifier(notes::processingThoughtIdProvider)->set(std::nullopt);
            }
        }
        co_return;
    };
    // The pane's move leaves the list with the move's exit; its Undo brings the note back here.
    p.moveAnimationStarted = [this, alive](std::int64_t id, bool staysVisible) {
        if (!alive.lock()) {
            return;
        }
        // A note that stays in this list after the move is only marked as moving; one that leaves
        // it starts its exit before the data changes. moveTeleportCleared takes either mark off
        // again.
        if (staysVisible) {
            markMoving({id});
        } else {
            predictExit({id}, ExitKind::move);
        }
    };
    p.moveTeleportCleared = [this, alive](std::int64_t id) {
        if (alive.lock()) {
            clearExitMarks({id});
        }
    };
    p.announceArrival = [this, alive](std::int64_t riverId) {
        if (alive.lock()) {
            container_.notifier(notes::folderArrivalProvider)->announce(riverId);
        }
    };
    p.folderName = [this](std::int64_t riverId) {
        for (const db::River& r : processingFolders_.value_or(std::vector<db::River>{})) {
            if (r.id == riverId) {
                return r.name;
            }
        }
        // Reached when the folders haven't loaded yet or the id isn't among the live ones, as
        // deleted folders are filtered out in listenToProcessing.
        return std::string("river");
    };
    p.folderSensitive = [this](std::int64_t riverId) {
        return notes::sensitiveRiverScopeOf(processingFolders_.value_or(std::vector<db::River>{}))
            .contains(riverId);
    };
    p.openDestination = [this, alive](std::optional<std::int64_t> riverId,
                                      bool sensitive) -> Task<void> {
        if (!alive.lock()) {
            co_return;
        }
        // Unlocking is asked for only when the target is sensitive and such content is hidden now.
        // A refusal leaves the selected folder as it was, and the screen is checked again because
        // it may have gone during the wait.
        if (riverId && sensitive &&
            container_.read(sensitive::sensitiveAccessProvider).isHidden()) {
            auto unlocking = sensitive::requestSensitiveUnlock(container_, *this);
            if (!co_await std::move(unlocking) || !alive.lock()) {
                co_return;
            }
        }
        container_.notifier(notes::selectedRiverIdProvider)->select(riverId);
    };
    return p;
}

// Takes everything down first, whatever the new id is, so two panes are never up together. Moving
// each owner out leaves its member null, which lets the code below build a new pane while the old
// widgets wait for the idle call.
void HomeScreen::followProcessing(std::optional<std::int64_t> thoughtId) {
    // The pane may be closing from inside one of its own button handlers: it is hidden now and
    // destroyed once that handler has returned.
    processing_ = nullptr;
    // The motion was built on a reference to the popover, so it goes before the popover does.
    processingMotion_.reset();
    if (processingPopover_) {
        processingPopover_->popdown();
        // The idle callback's copy is the last owner, and the popover is destroyed with it. It is
        // a shared pointer because a slot must be copyable, which a captured unique pointer would
        // prevent.
        std::shared_ptr<Gtk::Popover> old(std::move(processingPopover_));
        Glib::signal_idle().connect_once([old] {});
    }
    if (processingScrim_) {
        processingScrim_->hide();
        std::shared_ptr<Gtk::EventBox> old(std::move(processingScrim_));
        Glib::signal_idle().connect_once(
            [old, alive = std::weak_ptr<bool>(alive_), overlay = &listOverlay_] {
                // The overlay is a member of the screen, so it may be used only while the screen
                // lives; the scrim itself is freed either way.
                if (alive.lock()) {
                    static_cast<Gtk::Container*>(overlay)->remove(*old);
                }
            });
    }
    queue_draw();  // the desktop scrim goes with the popover
    if (processingSheet_) {
        processingSheet_->hide();
        std::shared_ptr<ProcessingSheet> old(std::move(processingSheet_));
        Glib::signal_idle().connect_once(
            [old, alive = std::weak_ptr<bool>(alive_), overlay = &listOverlay_] {
                if (alive.lock()) {
                    static_cast<Gtk::Container*>(overlay)->remove(*old);
                }
            });
    }
    if (!thoughtId) {
        return;
    }
    const int index = list_.thoughtIndex(*thoughtId);
    // The note isn't in the list shown, so there is no row to attach to. Clearing the provider
    // keeps it from naming a note without a pane; the call this brings finds nothing left to take
    // down.
    if (index < 0) {
        container_.notifier(notes::processingThoughtIdProvider)->set(std::nullopt);
        return;
    }
    list_.revealThought(*thoughtId);
    // A copy, so the pane doesn't depend on the list's model staying unchanged.
    const db::Thought note = *list_.data()->model.entries[index].thought;
    if (!desktop_) {
        // Narrow windows: a sheet over the list that a drag down or left dismisses.
        auto* pane = Gtk::make_managed<ProcessingPaneView>(note, processingPorts());
        pane->destinationPicker().setMotionEnabled(container_.read(riverTreeMotionEnabledProvider));
        pane->setPresentedAsSheet(true);
        const auto close = [this] {
            container_.notifier(notes::processingThoughtIdProvider)->set(std::nullopt);
        };
        // Starts the slide only. The provider is cleared by the callback given to the sheet below,
        // and the check covers a sheet that has already been taken down.
        const auto closeAnimated = [this] {
            if (processingSheet_) {
                processingSheet_->closeAnimated();
            }
        };
        pane->closeButton().signal_clicked().connect(closeAnimated);
        pane->setFolders(processingFolders_, processingFoldersFailed_);
        // Not an owner: the managed pane belongs to the container it is put in, which is why this
        // pointer is cleared first when that container goes.
        processing_ = pane;
        // Behind the sheet, over the list: 32 % black that closes the sheet when pressed.
        processingScrim_ = std::make_unique<Gtk::EventBox>();
        processingScrim_->set_name("processing-scrim");
        processingScrim_->set_visible_window(false);
        processingScrim_->add_events(Gdk::BUTTON_PRESS_MASK);
        processingScrim_->signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>& cr) {
            cr->set_source_rgba(0, 0, 0, 0.32);
            cr->paint();
            return false;
        });
        processingScrim_->signal_button_press_event().connect([closeAnimated](GdkEventButton*) {
            closeAnimated();
            // Handled here, so the press doesn't reach the list underneath.
            return true;
        });
        // Added before the sheet, as later overlays lie on top; the other way round the scrim
        // would dim the sheet and take its presses.
        listOverlay_.add_overlay(*processingScrim_);
        processingScrim_->show();
        processingSheet_ = std::make_unique<ProcessingSheet>(*pane, [this, close] {
            // Put off to idle so that the sheet's callback has returned before followProcessing
            // hides the sheet and lets go of it.
            Glib::signal_idle().connect_once([close, alive = std::weak_ptr<bool>(alive_)] {
                if (alive.lock()) {
                    close();
                }
            });
        });
        listOverlay_.add_overlay(*processingSheet_);
        processingSheet_->show_all();
        return;
    }
    processingPopover_ = std::make_unique<Gtk::Popover>(list_.canvas());
    processingPopover_->set_name("processing-popover");
    processingPopover_->set_position(Gtk::POS_RIGHT);
    processingPopover_->set_pointing_to(list_.rowRect(index));
    // Closes only while this note's pane is the one asked for: opening another note's pane
    // replaces this popover, and that must not close the new one.
    const auto closeThis = [this, id = *thoughtId, alive = std::weak_ptr<bool>(alive_)] {
        // With note 7 open and note 9 chosen, the provider already holds 9 when popover 7 pops
        // down; its late call compares 9 with 7 and does nothing. An empty provider doesn't match
        // either.
        if (alive.lock() && container_.read(notes::processingThoughtIdProvider) == id) {
            container_.notifier(notes::processingThoughtIdProvider)->set(std::nullopt);
        }
    };
    auto* motionFrame = Gtk::make_managed<ProcessingMotionFrame>();
    processingMotion_ = std::make_unique<ProcessingPopoverMotion>(
        *processingPopover_, list_.rowRect(index), closeThis, motionFrame);
    auto* pane = Gtk::make_managed<ProcessingPaneView>(note, processingPorts());
    pane->destinationPicker().setMotionEnabled(container_.read(riverTreeMotionEnabledProvider));
    pane->closeButton().signal_clicked().connect([this] {
        if (processingMotion_) {
            processingMotion_->closeAnimated();
        }
    });
    pane->setFolders(processingFolders_, processingFoldersFailed_);
    processing_ = pane;
    motionFrame->add(*pane);
    motionFrame->show();
    processingPopover_->add(*motionFrame);
    // Escape (or anything else GTK closes the popover for) ends the processing at once.
    processingPopover_->signal_closed().connect(
        [closeThis] { Glib::signal_idle().connect_once(closeThis); });
    // Opened through the motion, not the popover itself, and only now that the frame holds the
    // pane.
    processingMotion_->popup();
    queue_draw();
}

bool HomeScreen::processingScrimShown() const {
    // Covers both forms: the desktop's dimming follows the popover, the narrow window's is a
    // widget of its own. Since followProcessing empties both members at once, this is false right
    // after a close, even before the idle cleanup.
    return (processingPopover_ && processingPopover_->get_visible()) ||
           (processingScrim_ && processingScrim_->get_visible());
}

void HomeScreen::listenToProcessing() {
    // The desktop scrim: the screen dims under the popover (drawn above it) while it is open; a
    // click outside the popover closes it.
    signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>& cr) {
            // Connected to run after the default handler, so the black lands over the children
            // already drawn. It depends on the popover's visibility alone, hence the queue_draw
            // calls in followProcessing when that changes.
            if (processingPopover_ && processingPopover_->get_visible()) {
                cr->set_source_rgba(0, 0, 0, 0.18);
                cr->paint();
            }
            return false;
        },
        true);
    subscriptions_.push_back(container_.listen(
        notes::processingThoughtIdProvider,
        [this](const std::optional<std::int64_t>& id) { followProcessing(id); }, false));
    subscriptions_.push_back(container_.listen(
        notes::riversStreamProvider,
        [this](const AsyncValue<std::vector<db::River>>& value) {
            // An error counts as failure only when there is no list to show: one that arrives with
            // earlier folders still attached keeps them in use.
            processingFoldersFailed_ = value.hasError() && !value.hasValue();
            // Without a value, as while loading, the last known folders stay instead of being
            // emptied.
            if (const auto* folders = value.valueOrNull()) {
                std::vector<db::River> live;
                for (const db::River& r : *folders) {
                    if (!r.deleted) {
                        live.push_back(r);
                    }
                }
                processingFolders_ = std::move(live);
            }
            // An open pane received its folders when it was built, so later changes have to be
            // pushed to it; the same goes for the bulk one.
            if (processing_) {
                processing_->setFolders(processingFolders_, processingFoldersFailed_);
            }
            if (bulk_) {
                bulk_->setFolders(processingFolders_, processingFoldersFailed_);
            }
        },
        true));
}

}  // namespace kestrova::home
