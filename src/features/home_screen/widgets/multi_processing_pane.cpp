/*
 * Edits a chosen group of notes at once. load() reads the notes into notes_, and refresh() redraws
 * title, buttons and pills from notes_, busy_ and destination_. Changes to tasks, due dates and
 * reminders run through groupEdit(), which writes them, reloads the pane and offers Undo; pinning,
 * moving and the pickers go out through ports_. The pane can close while a coroutine waits, so the
 * coroutines test a weak copy of alive_ before they touch it again.
 */
#include "features/home_screen/widgets/multi_processing_pane.h"

#include <chrono>
#include <set>

#include "core/log/debug_log.h"
#include "core/text/whitespace.h"
#include "design/widgets/theme_runtime.h"
#include "features/home_screen/logic/note_row_content.h"
#include "notes/providers/list_display_flags.h"
#include "notes/providers/repository_providers.h"

namespace kestrova::home {

namespace {

using notes::GroupTrait;

// Narrows a group to the notes an edit really changes, in their order, so the count in the message
// and the Undo snapshot cover just those. The predicate is a plain function pointer, so a lambda
// passed here cannot capture.
std::vector<db::Thought> having(const std::vector<db::Thought>& notes,
                                bool (*pred)(const db::Thought&)) {
    std::vector<db::Thought> out;
    for (const db::Thought& n : notes) {
        if (pred(n)) {
            out.push_back(n);
        }
    }
    return out;
}

// A group edit started from a button: its result only matters to callers that wait for it.
Task<void> ignoreResult(Task<bool> edit) {
    (void)co_await std::move(edit);
}

}  // namespace

// Builds the widgets from the ids alone and starts the first load at the very end, when everything
// refresh() touches is in place.
MultiProcessingPane::MultiProcessingPane(ProviderContainer& container,
                                         std::vector<std::int64_t> thoughtIds,
                                         MultiProcessingPorts ports)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      container_(container),
      ids_(std::move(thoughtIds)),
      ports_(std::move(ports)) {
    set_name(kName);
    set_border_width(14);
    set_size_request(440, 520);
    title_.set_xalign(0);
    title_.set_markup("<b>Process " + noteCountText(ids_.size()) + "</b>");
    names_.set_xalign(0);
    names_.set_line_wrap(true);
    names_.set_lines(2);
    names_.set_ellipsize(Pango::ELLIPSIZE_END);
    names_.set_opacity(0.7);
    titles_.pack_start(title_, Gtk::PACK_SHRINK);
    titles_.pack_start(names_, Gtk::PACK_SHRINK);
    close_.set_image_from_icon_name("window-close-symbolic");
    close_.set_relief(Gtk::RELIEF_NONE);
    close_.set_tooltip_text("Close");
    close_.signal_clicked().connect([this] {
        if (ports_.close) {
            ports_.close();
        }
    });
    header_.pack_start(titles_, Gtk::PACK_EXPAND_WIDGET);
    header_.pack_end(close_, Gtk::PACK_SHRINK);
    pack_start(header_, Gtk::PACK_SHRINK);
    // The round labelled buttons of the single note's pane, their rings filled while every
    // chosen note has what they stand for.
    const design::AppThemeData& theme = design::ThemeRuntime::instance().drawn();
    // The positions 0 to 3 are the contract between these arrays, the ones in refresh() and the
    // switch in onTrait(); a new button must be added in all of them.
    const design::AppIcon icons[] = {design::AppIcon::task, design::AppIcon::due,
                                     design::AppIcon::reminder, design::AppIcon::pin};
    const design::Argb accents[] = {theme.semantic.taskColor, theme.semantic.overdueColor,
                                    theme.scheme.primary, theme.scheme.primary};
    const char* labels[] = {"Task", "Due", "Reminder", "Pin"};
    traitRow_.set_spacing(8);
    traitRow_.set_halign(Gtk::ALIGN_CENTER);
    for (int i = 0; i < 4; ++i) {
        traits_[i] = std::make_unique<design::AppContextualActionButton>(icons[i], labels[i],
                                                                         accents[i], 72);
        traits_[i]->setTileWidth(72);
        traits_[i]->setFillColor(design::withOpacity(theme.scheme.surfaceContainerHighest, 0.28));
        traitRow_.pack_start(*traits_[i], Gtk::PACK_SHRINK);
    }
    pack_start(traitRow_, Gtk::PACK_SHRINK);
    pack_start(pills_, Gtk::PACK_SHRINK);
    heading_.set_xalign(0);
    heading_.set_opacity(0.7);
    pack_start(heading_, Gtk::PACK_SHRINK);
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.add(picker_);
    picker_.setScroller(&scroller_);
    picker_.setMotionEnabled(container.read(riverTreeMotionEnabledProvider));
    pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
    // Keeps the show_all below from revealing the note; setFolders() decides when it is seen.
    foldersNote_.set_no_show_all(true);
    pack_start(foldersNote_, Gtk::PACK_SHRINK);
    move_.set_label("Move " + noteCountText(ids_.size()));
    move_.signal_clicked().connect([this] {
        // Without a destination or during another edit the click does nothing.
        if (!destination_ || busy_) {
            return;
        }
        busy_ = true;  // stays set: the pane closes with the move
        refresh();
        if (ports_.move) {
            // The port call comes last because it closes the pane, after which no member may be
            // used.
            ports_.move(*destination_);
        }
    });
    pack_start(move_, Gtk::PACK_SHRINK);
    show_all();
    reload();
}

MultiProcessingPane::~MultiProcessingPane() {
    *alive_ = false;
}

// Returns before the rows are there; until load() finishes, the pane goes on showing the notes it
// had.
void MultiProcessingPane::reload() {
    spawn(load(), "bulk pane load");
}

Task<void> MultiProcessingPane::load() {
    // Taken before the wait: afterwards the pane may be gone, and reading alive_ itself would be
    // invalid.
    const std::weak_ptr<bool> alive = alive_;
    auto repo = container_.read(notes::thoughtsRepositoryProvider);
    auto reading = repo->getThoughtsByIds({ids_.begin(), ids_.end()}, true, true);
    const auto rows = co_await std::move(reading);
    if (alive.expired()) {
        co_return;
    }
    notes_.clear();
    for (const std::int64_t id : ids_) {  // in the order of the selection
        // An id without a row is left out. A selection of 5, 2, 9 with rows for 2 and 5 gives the
        // notes 5, 2.
        if (const auto it = rows.find(id); it != rows.end()) {
            notes_.push_back(it->second);
        }
    }
    // From here on the title counts the notes found, 2 in that case, and no longer the 3 ids
    // chosen.
    loaded_ = true;
    refresh();
}

// No folders and no failure means they are still loading; a failure wins even if folders are
// passed. An empty vector counts as loaded and shows an empty picker.
void MultiProcessingPane::setFolders(std::optional<std::vector<db::River>> folders, bool failed) {
    folders_ = std::move(folders);
    foldersFailed_ = failed;
    const bool listed = folders_ && !failed;
    scroller_.set_visible(listed);
    foldersNote_.set_visible(!listed);
    foldersNote_.set_text(failed ? "Unable to load folders" : "Loading folders…");
    // The picker is emptied in the other two states, so it holds no folders from an earlier list.
    picker_.setFolders(listed ? *folders_ : std::vector<db::River>{});
    refresh();
}

bool MultiProcessingPane::chooseDestination(std::optional<std::int64_t> riverId) {
    // A destination can be picked only from a list that has loaded.
    if (!folders_ || foldersFailed_) {
        return false;
    }
    return picker_.tap(riverId);
}

// Relies on how refresh() builds a pill: a Box with the Label as its first child. The casts are
// unchecked, so a change to that layout must be made here too.
std::vector<std::string> MultiProcessingPane::pillTexts() const {
    std::vector<std::string> texts;
    for (const Gtk::Widget* row : pills_.get_children()) {
        const auto* box = static_cast<const Gtk::Box*>(row);
        texts.push_back(static_cast<const Gtk::Label*>(box->get_children().front())->get_text());
    }
    return texts;
}

// Rebuilds what is shown from the current state, so it can be called after any change and as often
// as needed.
void MultiProcessingPane::refresh() {
    updating_ = true;
    const auto s = notes::summarizeSelection(notes_, DateTime::now());
    title_.set_markup(
        "<b>Process " +
        Glib::Markup::escape_text(noteCountText(loaded_ ? notes_.size() : ids_.size())) + "</b>");
    names_.set_text(notes::selectionNames(notes_));
    names_.set_visible(!notes_.empty());
    // A ring fills only when the whole group has the trait. With two tasks among three notes the
    // first button stays unfilled and reads "Task", and pressing it turns the third note into a
    // task.
    const bool active[] = {s.allTasks, s.allDue, s.allReminders, s.allPinned};
    const char* labels[] = {s.allTasks ? "Untask" : "Task", "Due", "Reminder",
                            s.allPinned ? "Unpin" : "Pin"};
    const bool enabled = !busy_ && !notes_.empty();
    for (int i = 0; i < 4; ++i) {
        traits_[i]->setLabel(labels[i]);
        traits_[i]->setSelected(active[i]);
        // No action while busy or empty: the button shows its faded, disabled look.
        traits_[i]->setOnPressed(enabled ? std::function<void()>([this, i] { onTrait(i); })
                                         : std::function<void()>());
    }
    // get_children returns a separate list, so removing rows inside the loop does not disturb it.
    for (Gtk::Widget* child : pills_.get_children()) {
        pills_.remove(*child);
    }
    const auto pill = [this](const std::string& text, std::function<void()> clear,
                             const char* tooltip) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        auto* label = Gtk::make_managed<Gtk::Label>(text);
        label->set_xalign(0);
        row->pack_start(*label, Gtk::PACK_SHRINK);
        // A pill without a clear action is plain text, as the tasks pill is. While an edit runs,
        // no pill gets its button.
        if (clear && !busy_) {
            auto* button = Gtk::make_managed<Gtk::Button>();
            button->set_image_from_icon_name("window-close-symbolic");
            button->set_relief(Gtk::RELIEF_NONE);
            button->set_tooltip_text(tooltip);
            button->signal_clicked().connect(std::move(clear));
            row->pack_start(*button, Gtk::PACK_SHRINK);
        }
        pills_.pack_start(*row, Gtk::PACK_SHRINK);
    };
    if (s.tasksPill) {
        pill(*s.tasksPill, {}, "");
    }
    if (s.duePill) {
        pill(
            *s.duePill, [this] { clearDue(); }, "Clear due dates");
    }
    if (s.remindersPill) {
        pill(
            *s.remindersPill, [this] { clearReminders(); }, "Clear reminders");
    }
    pills_.show_all();
    // Nothing is chosen until the user picks (-1 marks no row).
    picker_.setCurrent(destination_ ? *destination_ : std::optional<std::int64_t>(-1));
    move_.set_sensitive(!busy_ && destination_.has_value());
    updating_ = false;
}

// Writes one change to the affected notes and resolves to true only if the write succeeded. The
// arguments come by value because they must live in the coroutine's frame across the waits.
Task<bool> MultiProcessingPane::groupEdit(std::vector<db::Thought> affected,
                                          notes::GroupTrait trait, notes::GroupWrite write,
                                          std::string phrase, std::string icon) {
    // Refuses a second edit while one is running, and ends without a message when there is nothing
    // to change.
    if (affected.empty() || busy_) {
        co_return false;
    }
    const std::weak_ptr<bool> alive = alive_;
    // The ports are copied and the repository is held here, since the messages and the Undo below
    // may be needed after the pane has closed.
    const MultiProcessingPorts ports = ports_;
    auto tasks = container_.read(notes::taskMetadataRepositoryProvider);
    busy_ = true;
    refresh();
    const std::string count = noteCountText(affected.size());
    bool applied = true;
    try {
        // Only write is moved; affected must stay whole, as it is the state Undo goes back to.
        auto writing = notes::applyGroupEdit(*tasks, affected, std::move(write));
        co_await std::move(writing);
    } catch (const std::exception& e) {
        debugLog(std::string("Error applying group edit: ") + e.what());
        applied = false;
    }
    if (!alive.expired()) {
        busy_ = false;
        // Reloads after a failure as well, so the pane shows what is stored. The busy flag is
        // lowered first, or the reload's refresh() would leave the buttons disabled.
        reload();
    }
    if (!applied) {
        // Goes through the copied ports and not ports_, as the pane may have closed during the
        // write.
        ports.message(toast("Unable to update " + count, true));
        co_return false;
    }
    HomeSnackbar message = toast(count + " " + phrase);
    message.icon = std::move(icon);
    message.actionLabel = "Undo";
    message.duration = std::chrono::seconds(5);
    // The undo works after the pane has closed: it holds the repository and the snapshot.
    message.onAction = [tasks, trait, affected, ports] {
        // The coroutine gets its own copies as parameters, so it no longer depends on the
        // message's closure once started.
        spawn(
            [](std::shared_ptr<notes::TaskMetadataRepository> tasks, notes::GroupTrait trait,
               std::vector<db::Thought> snapshot, MultiProcessingPorts ports) -> Task<void> {
                try {
                    auto undoing = notes::undoGroupEdit(*tasks, trait, std::move(snapshot));
                    co_await std::move(undoing);
                } catch (const std::exception& e) {
                    debugLog(std::string("Error undoing group edit: ") + e.what());
                    ports.message(toast("Unable to undo", true));
                }
            }(tasks, trait, affected, ports),
            "undo group edit");
    };
    ports.message(std::move(message));
    co_return true;
}

// Runs the button at this position, where the state of the whole group decides between setting and
// removing.
void MultiProcessingPane::onTrait(int index) {
    refresh();  // the notes decide what the buttons show
    if (busy_ || notes_.empty()) {
        return;
    }
    const auto s = notes::summarizeSelection(notes_, DateTime::now());
    switch (index) {
        case 0: {
            if (s.allTasks) {
                spawn(ignoreResult(groupEdit(
                          notes_, GroupTrait::task,
                          [](notes::TaskMetadataRepository& t, db::Session& sn,
                             const db::Thought& n) { t.unmarkTaskIn(sn, n.id); },
                          "no longer tasks", "check_box_outline_blank")),
                      "untask");
            } else {
                // Only the notes that are no tasks yet are written. With 2 tasks among 5 notes, 3
                // are changed, and Undo leaves the other 2 alone.
                spawn(ignoreResult(groupEdit(
                          having(notes_, [](const db::Thought& n) { return !n.isTask; }),
                          GroupTrait::task,
                          [](notes::TaskMetadataRepository& t, db::Session& sn,
                             const db::Thought& n) { t.markOpenTaskIn(sn, n.id); },
                          "turned into tasks", "check_box")),
                      "make tasks");
            }
            break;
        }
        case 1: {
            // The dates of all the notes, from which sharedDate derives what the picker opens
            // with.
            std::vector<std::optional<DateTime>> dates;
            for (const auto& n : notes_) {
                dates.push_back(n.dueDate);
            }
            const std::weak_ptr<bool> alive = alive_;
            spawn(
                [](MultiProcessingPane* self, std::weak_ptr<bool> alive,
                   std::optional<DateTime> initial) -> Task<void> {
                    auto picking = self->ports_.pickDateTime(initial);
                    const auto picked = co_await std::move(picking);
                    // No date means the picker was cancelled. The pane may also have closed behind
                    // it, so this test must come before self is used again.
                    if (!picked || alive.expired()) {
                        co_return;
                    }
                    const DateTime due = *picked;
                    // Takes notes_ as it is after the picker has closed, and gives the date to all
                    // of them, including those that had another one.
                    auto editing = self->groupEdit(
                        self->notes_, GroupTrait::due,
                        [due](notes::TaskMetadataRepository& t, db::Session& sn,
                              const db::Thought& n) {
                            t.updateScheduleIn(sn, n.id, {.dueDate = due});
                        },
                        "due " + weekdayTimeLabel(due), "flag");
                    co_await std::move(editing);
                }(this, alive, notes::sharedDate(dates)),
                "group due");
            break;
        }
        case 2: {
            const std::weak_ptr<bool> alive = alive_;
            spawn(
                [](MultiProcessingPane* self, std::weak_ptr<bool> alive) -> Task<void> {
                    std::vector<std::optional<DateTime>> times;
                    // A missing text counts as a value of its own: two notes with the same text
                    // and one without make two entries, so the editor opens with no text.
                    std::set<std::optional<std::string>> contexts;
                    bool hadAny = false;
                    for (const auto& n : self->notes_) {
                        times.push_back(n.reminderAt);
                        contexts.insert(n.reminderContext);
                        // Remembered before the write, because the reload after it puts the new
                        // reminders into notes_.
                        hadAny = hadAny || n.reminderAt.has_value();
                    }
                    const auto at = notes::sharedDate(times);
                    // A reminder all of them share opens with its text when they share it too.
                    const std::optional<std::string> text =
                        at && contexts.size() == 1 ? *contexts.begin() : std::nullopt;
                    auto editing = self->ports_.editReminder(text, at);
                    const auto result = co_await std::move(editing);
                    if (!result || alive.expired()) {
                        co_return;
                    }
                    // A result without a time is treated like an explicit removal.
                    if (result->removed || !result->reminderAt) {
                        self->clearReminders();
                        co_return;
                    }
                    const DateTime when = *result->reminderAt;
                    const std::string typed(text::trim(result->note.value_or("")));
                    const auto note = typed.empty() ? std::nullopt : std::optional(typed);
                    auto writing = self->groupEdit(
                        self->notes_, GroupTrait::reminder,
                        [when, note](notes::TaskMetadataRepository& t, db::Session& sn,
                                     const db::Thought& n) {
                            // A blank note also sets the clear flag, as an empty reminderContext
                            // alone is what a due date edit passes too.
                            t.updateScheduleIn(sn, n.id,
                                               {.reminderAt = when,
                                                .reminderContext = note,
                                                .clearReminderContext = !note.has_value()});
                        },
                        "set to remind you", "notifications_outlined");
                    const bool ok = co_await std::move(writing);
                    // Asks only after a successful write to a group that had no reminder at all.
                    // The pane is tested before ports_ is read, so the order of the conditions
                    // matters.
                    if (ok && !hadAny && !alive.expired() &&
                        self->ports_.promptAfterFirstReminder) {
                        auto prompting = self->ports_.promptAfterFirstReminder();
                        co_await std::move(prompting);
                    }
                }(this, alive),
                "group reminder");
            break;
        }
        // The pin button, position 3. It goes through a port and not through groupEdit(), so the
        // busy flag is not raised. A mixed group is pinned as a whole: with 2 of 3 pinned, true is
        // passed for all three ids.
        default: {
            std::vector<std::int64_t> ids;
            for (const auto& n : notes_) {
                ids.push_back(n.id);
            }
            if (ports_.setPinned) {
                ports_.setPinned(std::move(ids), !s.allPinned);
            }
            break;
        }
    }
}

// Leaves out notes without a due date; if none has one, groupEdit() gets an empty group and ends
// silently.
void MultiProcessingPane::clearDue() {
    spawn(ignoreResult(groupEdit(
              having(notes_, [](const db::Thought& n) { return n.dueDate.has_value(); }),
              GroupTrait::due,
              [](notes::TaskMetadataRepository& t, db::Session& sn, const db::Thought& n) {
                  t.updateScheduleIn(sn, n.id, {.clearDueDate = true});
              },
              "cleared of due dates", "outlined_flag")),
          "clear due dates");
}

// Serves both the pill's button and the reminder editor's removal. Notes without a reminder are
// neither counted nor written.
void MultiProcessingPane::clearReminders() {
    spawn(ignoreResult(groupEdit(
              having(notes_, [](const db::Thought& n) { return n.reminderAt.has_value(); }),
              GroupTrait::reminder,
              [](notes::TaskMetadataRepository& t, db::Session& sn, const db::Thought& n) {
                  t.updateScheduleIn(sn, n.id, {.clearReminderAt = true});
              },
              "cleared of reminders", "notifications_off_outlined")),
          "clear reminders");
}

}  // namespace kestrova::home
