// The note rows' own interaction inside the list: quick actions, the task checkbox with its local
// state until the data confirms it, the open-link button, the "Open beside" notice and the shake.
#include <algorithm>
#include <cmath>

#include <gtkmm/label.h>
#include <gtkmm/settings.h>

#include "design/motion/easing.h"
#include "design/motion/motion_clock.h"
#include "design/prism/prism_effects.h"
#include "features/festive/festive_state.h"
#include "features/home_screen/logic/note_row_content.h"
#include "features/home_screen/widgets/note_list_view.h"
#include "notes/logic/thought_body_facts.h"

namespace kestrova::home {

namespace {

// The table is indexed by the integer value of RowAnimation, in microseconds, so a new or moved
// kind needs its entry at the same position. The assertion below checks just the last entry.
gint64 durationOf(int kind) {
    // shake, flash, pulse, outline, celebrate, dim, cobweb sweep, the checkbox's mark, its pulse
    // and sweep (the longer of the two), its retraction, the absorbing title's settle
    static constexpr gint64 kMicros[] = {450'000,   420'000, 260'000, 220'000, 1'800'000, 300'000,
                                         1'100'000, 360'000, 620'000, 180'000, 1'400'000};
    // titleSettleMs turns progress back into milliseconds with this constant, so the table has to
    // agree with it.
    static_assert(kMicros[10] == design::kSettleDurationMs * 1000);
    return kMicros[kind];
}
// How long a toggle that succeeded may keep its local value while the data has not yet caught up.
constexpr unsigned kConfirmHoldMs = 3000;
// Floating point, so that dividing elapsed time by them gives a fraction and not 0 or 1.
constexpr double kGrabForwardMicros = 520'000;
constexpr double kGrabBackMicros = 140'000;
constexpr unsigned kNoticeMs = 4000;

}  // namespace

// The timers and tick callbacks capture this, so they are ended here before the members they use
// go away.
NoteListView::~NoteListView() {
    feedbackTick_.disconnect();
    themeChanged_.disconnect();
    autoScroll_.disconnect();
    if (animationTick_ != 0) {
        canvas_.remove_tick_callback(animationTick_);
    }
    // Some entries may be empty connections, put there by toggleTask before a hold starts;
    // disconnecting those does nothing.
    for (auto& [id, hold] : doneHolds_) {
        hold.disconnect();
    }
    noticeTimer_.disconnect();
    swipeIdle_.disconnect();
    backlightTick_.disconnect();
    scrollbarShown_.disconnect();
}

// Collects what a note row needs to paint itself. The index must belong to a note row of loaded
// data, since the thought is dereferenced without a check. For flash, pulse, outline, celebrate
// and dim, -1 means not running, which differs from 0, the start.
NoteRowFlags NoteListView::rowFlags(int index) const {
    NoteRowFlags flags;
    const NoteListEntry& e = data_->model.entries[index];
    const std::int64_t id = e.thought->id;
    // The row whose notice is showing stays hovered even if the pointer has left it, so the button
    // the notice points at can remain in view. Otherwise hover is suppressed during a drag.
    const bool noticeShown = !noticeText_.empty() && noticeThought_ == id;
    flags.hovered = (index == hover_ && !dragging_) || noticeShown;
    if (flags.hovered) {
        flags.showOpenBeside = callbacks_.canOpenBeside && callbacks_.canOpenBeside(id);
        // A row hovered merely through its notice has no part under the pointer.
        if (index == hover_) {
            flags.hoveredPart = hoverPart_;
        }
    }
    flags.sensitive = data_->sensitiveMarks && data_->sensitiveMarks->hidesThought(*e.thought);
    flags.festiveEventId = data_->festive.eventId;
    flags.accent = accent_;
    flags.cursed = data_->festive.cursed(id);
    flags.cobwebLevel = data_->festive.cobwebLevel(id);
    // The data already reports level 0 when a web falls away, so the thickness to draw comes from
    // cobwebsSwept_. A web of level 2 is painted at level 2 while the sweep goes from 0 to 1.
    if (const double sweep = animationProgress(id, RowAnimation::cobwebSweep);
        flags.cobwebLevel == 0 && sweep >= 0) {
        const auto it = cobwebsSwept_.find(id);
        flags.cobwebLevel = it == cobwebsSwept_.end() ? 0 : it->second;
        flags.cobwebSweep = sweep;
    }
    if (e.thought->isInsight) {
        flags.insightSources = insightSourceCountLabel(data_->insightSourceCounts.get(), id);
    }
    flags.optimisticDone = optimisticDone(id);
    // Shake has no "not running" value: -1 becomes 0, which is no displacement.
    flags.shake = std::max(0.0, animationProgress(id, RowAnimation::shake));
    flags.flash = animationProgress(id, RowAnimation::flash);
    flags.pulse = animationProgress(id, RowAnimation::pulse);
    flags.outline = animationProgress(id, RowAnimation::outline);
    flags.celebrate = animationProgress(id, RowAnimation::celebrate);
    flags.dim = animationProgress(id, RowAnimation::dim);
    flags.grabHold = grabHoldValue(id);
    flags.titleSettleMs = titleSettleMs(id).value_or(-1);
    flags.checkboxMotion = checkboxMotion(id);
    flags.swipe = swipeOffsetOf(id);
    return flags;
}

// Builds what assistive technology is told about a row, from the same entry the painting uses. The
// index must be within the model.
AccessibleRow NoteListView::accessibleRow(int index) const {
    const NoteListEntry& e = data_->model.entries[index];
    AccessibleRow row;
    switch (e.kind) {
        case NoteListEntryKind::sectionHeader:
            row.role = ATK_ROLE_HEADING;
            row.name = e.label;
            break;
        case NoteListEntryKind::folder:
            row.name = e.river != nullptr ? e.river->name : std::string();
            // A closed folder without children has nothing to expand, so its state is left unset
            // instead of being reported as collapsed.
            if (e.hasChildren || e.isExpanded) {
                row.expanded = e.isExpanded;
            }
            break;
        case NoteListEntryKind::folderHint:
            row.role = ATK_ROLE_LABEL;
            row.name = e.label;
            break;
        case NoteListEntryKind::folderMore:
            row.role = ATK_ROLE_PUSH_BUTTON;
            row.name = showMoreAccessibleLabel(e.hiddenCount, e.showingAll);
            break;
        case NoteListEntryKind::thought: {
            const notes::ThoughtBodyFacts facts = notes::bodyFactsOf(*e.thought);
            row.name = rowLabel(*e.thought, facts.hasAudio, facts.textLength);
            if (row.name.empty()) {
                row.name = "Untitled";
            }
            // The drawn event mark has no object of its own: the row says it.
            NoteRowFlags flags;
            // The event id and the accent are filled in here; the remaining flags keep their
            // defaults.
            flags.festiveEventId = data_->festive.eventId;
            flags.accent = accent_;
            if (const auto event = noteRowFestiveMark(e, flags)) {
                row.name += ", " + festive::festiveMarkLabel(*event);
            }
            row.selectable = true;
            row.selected = selected_.contains(e.thought->id);
            break;
        }
    }
    return row;
}

// The value a toggle has set locally, or nothing when the saved status decides.
std::optional<bool> NoteListView::optimisticDone(std::int64_t thoughtId) const {
    return done_.value(thoughtId);
}

// Carries out a press on a part of a note row. The note is named by id, and the parts that need
// its row look the index up at that moment; a missing callback makes the press do nothing.
void NoteListView::onRowPart(std::int64_t thoughtId, NoteRowPart part) {
    switch (part) {
        case NoteRowPart::checkbox:
            toggleTask(thoughtId);
            break;
        case NoteRowPart::openLink: {
            const int index = thoughtIndex(thoughtId);
            if (index >= 0 && callbacks_.openLink) {
                if (auto address = rowLinkAddress(*data_->model.entries[index].thought)) {
                    callbacks_.openLink(*address);
                }
            }
            break;
        }
        case NoteRowPart::openBeside: {
            if (!callbacks_.openBeside) {
                break;
            }
            const int index = thoughtIndex(thoughtId);
            // A returned text is a notice to show beside the button; without one, a notice still
            // showing from an earlier press is taken away.
            if (auto notice = callbacks_.openBeside(thoughtId)) {
                showBesideNotice(index, std::move(*notice));
            } else {
                hideBesideNotice();
            }
            break;
        }
        case NoteRowPart::process:
            if (callbacks_.processThought) {
                callbacks_.processThought(thoughtId);
            }
            break;
        case NoteRowPart::archive:
            if (callbacks_.archiveThought) {
                callbacks_.archiveThought(thoughtId);
            }
            break;
        case NoteRowPart::body:
            break;
    }
}

// The row changes at once and the callback reports later. The local value goes into done_ under a
// serial that identifies this toggle; on failure the row shakes and is tracked again, on success
// the value is held for a while. An answer whose serial done_ turns down has no effect here.
void NoteListView::toggleTask(std::int64_t thoughtId) {
    const int index = thoughtIndex(thoughtId);
    if (index < 0 || !callbacks_.toggleTask) {
        return;
    }
    const db::Thought& note = *data_->model.entries[index].thought;
    const int serial = done_.begin(thoughtId, note.status == "done");
    // Read back from done_, so the value sent to the callback is the one the row shows.
    const bool nowDone = *done_.value(thoughtId);
    // Stops the timer of an earlier toggle of this note; the lookup creates an empty connection if
    // there was none.
    doneHolds_[thoughtId].disconnect();
    // Tracked even before a hold starts, so that confirmations are looked for.
    doneHolds_[thoughtId] = sigc::connection();
    // Starts the dim and check animations now, before any answer.
    trackLooksDone(note);
    canvas_.queue_draw();
    // The answer may arrive after the data was replaced or the note left the list, so the lambda
    // keeps the id and looks the row up again instead of holding on to the note.
    callbacks_.toggleTask(thoughtId, nowDone, [this, thoughtId, serial](bool ok) {
        if (!ok) {
            if (done_.failed(thoughtId, serial)) {
                doneHolds_.erase(thoughtId);
                shakeThought(thoughtId);
                if (const int at = thoughtIndex(thoughtId); at >= 0) {
                    // With the local value withdrawn, the row is compared again with the saved
                    // state and animates back to it.
                    trackLooksDone(*data_->model.entries[at].thought);
                }
            }
            return;
        }
        if (!done_.succeeded(thoughtId, serial)) {
            return;
        }
        // Runs once. If the hold expires under the same serial, the checkbox falls back to what
        // the data says.
        doneHolds_[thoughtId] = Glib::signal_timeout().connect(
            [this, thoughtId, serial] {
                if (done_.expire(thoughtId, serial)) {
                    doneHolds_.erase(thoughtId);
                    if (const int at = thoughtIndex(thoughtId); at >= 0) {
                        trackCheckbox(*data_->model.entries[at].thought);
                    }
                    canvas_.queue_draw();
                }
                return false;
            },
            kConfirmHoldMs);
    });
}

void NoteListView::shakeThought(std::int64_t thoughtId) {
    startAnimation(thoughtId, RowAnimation::shake);
}

void NoteListView::startAnimation(std::int64_t thoughtId, RowAnimation kind) {
    // Under reduced motion the rows jump to their end state.
    if (!Gtk::Settings::get_default()->property_gtk_enable_animations()) {
        return;
    }
    // There is one start time for each note and kind: starting a running animation again restarts
    // it, while different kinds run side by side on one note.
    animations_[{thoughtId, kind}] = design::motionNowUs();
    ensureTicking();
}

// An id of 0 means no tick callback is installed, so repeated calls add just one. onAnimationTick
// resets the id when it stops.
void NoteListView::ensureTicking() {
    if (animationTick_ == 0) {
        animationTick_ = canvas_.add_tick_callback(
            [this](const Glib::RefPtr<Gdk::FrameClock>&) { return onAnimationTick(); });
    }
    canvas_.queue_draw();
}

// A full checklist makes a note look done whatever its status or local value: with 3 of 3 items
// ticked it does, with 2 of 3 the toggle or saved status decides. The first sight of a note is
// recorded without motion; a later change in either direction plays the dim.
void NoteListView::trackLooksDone(const db::Thought& note) {
    const db::TaskStats stats = notes::taskStatsOf(note);
    const bool complete = stats.total > 0 && stats.done == stats.total;
    const auto optimistic = optimisticDone(note.id);
    const bool looksDone = complete || optimistic.value_or(note.isTask && note.status == "done");
    const auto [it, added] = looksDone_.try_emplace(note.id, looksDone);
    if (!added && it->second != looksDone) {
        it->second = looksDone;
        startAnimation(note.id, RowAnimation::dim);
    }
    trackCheckbox(note);
}

// Compares the checkbox last shown with the present one and picks the motion. A local tick draws
// the mark alone, and the flourish follows when the value is no longer pending. A tick that
// arrives through the data plays both together.
void NoteListView::trackCheckbox(const db::Thought& note) {
    if (!note.isTask) {
        // If the note becomes a task again later, it counts as seen for the first time.
        checksShown_.erase(note.id);
        return;
    }
    const auto optimistic = optimisticDone(note.id);
    const CheckShown now{optimistic.value_or(note.status == "done"), optimistic.has_value()};
    const auto [it, added] = checksShown_.try_emplace(note.id, now);
    if (added) {
        return;  // a row seen for the first time shows its state at rest
    }
    const CheckShown before = it->second;
    it->second = now;
    if (now.value && !before.value) {
        // checkboxMotion gives the retraction precedence, so one still running would hide the new
        // mark.
        animations_.erase({note.id, RowAnimation::uncheck});
        startAnimation(note.id, RowAnimation::check);
        if (!now.pending) {
            startAnimation(note.id, RowAnimation::checkFlourish);
        }
    } else if (!now.value && before.value) {
        // The retraction lasts 180 ms but the flourish 620 ms: a leftover flourish would bring the
        // full mark back after the retraction ended.
        animations_.erase({note.id, RowAnimation::check});
        animations_.erase({note.id, RowAnimation::checkFlourish});
        startAnimation(note.id, RowAnimation::uncheck);
    } else if (now.value && before.pending && !now.pending) {
        startAnimation(note.id, RowAnimation::checkFlourish);
    }
}

// Combines up to three animations into one checkbox frame; nothing is returned when none runs, and
// the box is then at rest.
std::optional<design::SleekCheckboxFrame> NoteListView::checkboxMotion(
    std::int64_t thoughtId) const {
    const double check = animationProgress(thoughtId, RowAnimation::check);
    const double flourish = animationProgress(thoughtId, RowAnimation::checkFlourish);
    const double uncheck = animationProgress(thoughtId, RowAnimation::uncheck);
    if (check < 0 && flourish < 0 && uncheck < 0) {
        return std::nullopt;
    }
    design::SleekCheckboxFrame frame;
    if (uncheck >= 0) {
        frame.check = 1 - design::curves::easeInCubic(uncheck);
        return frame;
    }
    // The check ends after 360 ms while the flourish goes on, so the mark has to stay complete by
    // itself.
    frame.check = check >= 0 ? check : 1;
    if (flourish >= 0) {
        // One clock for both: the pulse ends at 560 ms, the sweep at 620 ms.
        const double ms = flourish * 620;
        // Halfway through the flourish, 310 ms have passed and the pulse is at 310 / 560, about
        // 0.55. The 620 used here must match the flourish's entry in durationOf.
        if (ms < design::SleekTaskCheckbox::kPulseSeconds * 1000) {
            frame.pulse = ms / (design::SleekTaskCheckbox::kPulseSeconds * 1000);
        }
        frame.sweep = flourish;
    }
    return frame;
}

// There is a single hold, so a new one replaces the last. It rises to 1 in 520 ms and stays there
// until released.
void NoteListView::startGrabHold(std::int64_t thoughtId) {
    if (!Gtk::Settings::get_default()->property_gtk_enable_animations()) {
        return;
    }
    grab_ = GrabHold{thoughtId, design::motionNowUs(), true, 0};
    ensureTicking();
}

void NoteListView::releaseGrabHold() {
    if (!grab_ || !grab_->forward) {
        return;
    }
    // The retraction begins at the value reached so far, so the hint does not jump. Released after
    // 260 ms it stands at 0.5 and needs another 70 ms to reach 0. A second release finds forward
    // already false and changes nothing.
    const double value = grabHoldValue(grab_->thoughtId);
    grab_ = GrabHold{grab_->thoughtId, design::motionNowUs(), false, value};
    ensureTicking();
}

double NoteListView::grabHoldValue(std::int64_t thoughtId) const {
    if (!grab_ || grab_->thoughtId != thoughtId) {
        return -1;
    }
    const double elapsed = static_cast<double>(design::motionNowUs() - grab_->start);
    return grab_->forward ? std::min(1.0, elapsed / kGrabForwardMicros)
                          : std::max(0.0, grab_->from - elapsed / kGrabBackMicros);
}

// Also empty when no settle runs, as the progress is then -1. At progress 0.5 the result is 700
// ms.
std::optional<double> NoteListView::titleSettleMs(std::int64_t thoughtId) const {
    const double t = animationProgress(thoughtId, RowAnimation::titleSettle);
    if (t <= 0 || t >= 1) {
        return std::nullopt;  // plain text at both ends
    }
    return t * design::kSettleDurationMs;
}

// Returns -1 when the animation is not running. A flash started 105 ms ago gives 105 / 420 = 0.25;
// the clamp covers a finished animation that the next tick has yet to remove.
double NoteListView::animationProgress(std::int64_t thoughtId, RowAnimation kind) const {
    const auto it = animations_.find({thoughtId, kind});
    if (it == animations_.end()) {
        return -1;
    }
    const double t = static_cast<double>(design::motionNowUs() - it->second) /
                     static_cast<double>(durationOf(static_cast<int>(kind)));
    return std::clamp(t, 0.0, 1.0);
}

// Drops what has finished, asks for a redraw and decides whether frames are still needed. Removal
// comes before the redraw, so the last frame shows the rows at rest.
bool NoteListView::onAnimationTick() {
    const gint64 now = design::motionNowUs();
    std::erase_if(animations_, [now](const auto& a) {
        return now - a.second > durationOf(static_cast<int>(a.first.second));
    });
    if (grab_ && !grab_->forward && grabHoldValue(grab_->thoughtId) <= 0) {
        grab_.reset();
    }
    canvas_.queue_draw();
    // A hint held at its end needs no frames; its release starts them again.
    const bool grabRunning = grab_ && (!grab_->forward || grabHoldValue(grab_->thoughtId) < 1);
    // settle_ is finished once the note's swipe offset is back at 0.
    if (settle_ && swipeOffsetOf(settle_->thoughtId) == 0) {
        settle_.reset();
    }
    if (animations_.empty() && !grabRunning && !settle_) {
        // Returning false removes the callback, so the id is cleared first; otherwise
        // ensureTicking would believe it was still installed.
        animationTick_ = 0;
        return false;
    }
    return true;
}

// Compares the loaded notes with what seen_ recorded last time and starts the matching animations.
// A note without a record neither flashes nor pulses, though it can celebrate a recent completion.
// Notes absent from the data drop out of seen_, so on their return they count as new.
void NoteListView::noticeChanges() {
    // A task that became done flashes; a ticked checklist item (same total) pulses the mark.
    std::map<std::int64_t, SeenState> next;
    for (const NoteListEntry& e : data_->model.entries) {
        if (e.kind != NoteListEntryKind::thought) {
            continue;
        }
        const db::Thought& n = *e.thought;
        const db::TaskStats stats = notes::taskStatsOf(n);
        const SeenState now{n.isTask && n.status == "done", stats.done, stats.total};
        if (const auto it = seen_.find(n.id); it != seen_.end()) {
            if (now.done && !it->second.done) {
                startAnimation(n.id, RowAnimation::flash);
            }
            // Going from 2 of 5 to 3 of 5 pulses; going from 2 of 5 to 3 of 6 does not, since an
            // item was added too.
            if (now.tasksTotal >= 1 && now.tasksTotal == it->second.tasksTotal &&
                now.tasksDone > it->second.tasksDone) {
                startAnimation(n.id, RowAnimation::pulse);
            }
        }
        // A checklist completed within the last minute celebrates once; unticking an item lets
        // a later completion celebrate again.
        const bool complete = now.tasksTotal >= 1 && now.tasksDone == now.tasksTotal;
        if (!complete) {
            celebrated_.erase(n.id);
        } else if (!celebrated_.contains(n.id)) {
            // Without a completion time the last update stands in. A completion older than a
            // minute is not recorded in celebrated_, so it is tested again at the next change.
            const DateTime when = n.completedAt.value_or(n.updatedAt);
            if (DateTime::now().epochMicros - when.epochMicros < 60'000'000) {
                celebrated_.insert(n.id);
                startAnimation(n.id, RowAnimation::celebrate);
            }
        }
        next.emplace(n.id, now);
        trackLooksDone(n);
        noticeCobwebs(n.id);
    }
    // Replaced after the loop, because the lookups above need the previous state.
    seen_ = std::move(next);
}

void NoteListView::noticeCobwebs(std::int64_t thoughtId) {
    // Webs that go (the note was touched) fall away; webs that come or thicken show at once.
    const int level = data_->festive.cobwebLevel(thoughtId);
    const auto seen = cobwebsSeen_.find(thoughtId);
    if (level > 0) {
        cobwebsSeen_[thoughtId] = level;
        // A web that returns during its sweep cancels the sweep, so it shows whole.
        cobwebsSwept_.erase(thoughtId);
        animations_.erase({thoughtId, RowAnimation::cobwebSweep});
    } else if (seen != cobwebsSeen_.end()) {
        // The old level is saved before its record is erased. With the record gone, further calls
        // at level 0 do not start the sweep again.
        cobwebsSwept_[thoughtId] = seen->second;
        cobwebsSeen_.erase(seen);
        startAnimation(thoughtId, RowAnimation::cobwebSweep);
    }
}

void NoteListView::showBesideNotice(int index, std::string text) {
    if (index < 0) {
        return;
    }
    const NoteListEntry& e = data_->model.entries[index];
    NoteRowFlags flags = rowFlags(index);
    // The geometry is asked for as if hovered, so the button can be found even when the pointer
    // has moved away.
    flags.hovered = true;
    const NoteRowGeometry geometry = noteRowGeometry(e, canvas_.get_allocated_width(), flags);
    const Gdk::Rectangle row = rowRect(index);
    // Used when the row has no "Open beside" button: the notice then points at the row's top left
    // corner.
    Gdk::Rectangle anchor(row.get_x(), row.get_y(), 1, 1);
    for (const auto& [part, rect] : geometry.quickActions) {
        if (part == NoteRowPart::openBeside) {
            // The button's y is relative to its row, so the row's top is added.
            anchor =
                Gdk::Rectangle(static_cast<int>(rect.x), row.get_y() + static_cast<int>(rect.y),
                               static_cast<int>(rect.w), static_cast<int>(rect.h));
        }
    }
    // The timer of an earlier notice would otherwise hide this one too soon.
    noticeTimer_.disconnect();
    noticeText_ = std::move(text);
    noticeThought_ = e.thought->id;
    // The popover is built once and reused; later notices replace just its text. Not being modal,
    // it leaves input to the rest of the window.
    if (!notice_) {
        notice_ = std::make_unique<Gtk::Popover>(canvas_);
        notice_->set_modal(false);
        notice_->set_position(Gtk::POS_BOTTOM);
        notice_->set_name("beside-notice");
        auto* label = Gtk::make_managed<Gtk::Label>();
        label->set_line_wrap(true);
        label->set_max_width_chars(36);
        label->set_margin_start(10);
        label->set_margin_end(10);
        label->set_margin_top(8);
        label->set_margin_bottom(8);
        notice_->add(*label);
        label->show();
    }
    // The cast relies on the label being the child added above.
    static_cast<Gtk::Label*>(notice_->get_child())->set_text(noticeText_);
    notice_->set_pointing_to(anchor);
    notice_->popup();
    fadeNotice(true);
    noticeTimer_ = Glib::signal_timeout().connect(
        [this] {
            hideBesideNotice();
            return false;
        },
        kNoticeMs);
    canvas_.queue_draw();
}

// The text doubles as the sign that a notice is showing: once it is cleared, a second call does
// not start another fade, and rowFlags lets go of the row's hover. The label keeps its own text
// while fading out.
void NoteListView::hideBesideNotice() {
    noticeTimer_.disconnect();
    if (notice_ && !noticeText_.empty()) {
        fadeNotice(false);
    }
    noticeText_.clear();
    canvas_.queue_draw();
}

void NoteListView::fadeNotice(bool in) {
    if (noticeFade_ != 0) {
        // Two fades at once would both set the opacity, so the running one is removed first.
        notice_->remove_tick_callback(noticeFade_);
        noticeFade_ = 0;
    }
    if (!Gtk::Settings::get_default()->property_gtk_enable_animations()) {
        // Full opacity even when hiding, so the next notice does not start out transparent.
        notice_->set_opacity(1);
        if (!in) {
            notice_->popdown();
        }
        return;
    }
    // 160 ms in, 220 ms out, eased, from wherever the last fade left it.
    const double from = notice_->get_opacity();
    const double to = in ? 1 : 0;
    const double micros = in ? 160'000 : 220'000;
    const gint64 start = g_get_monotonic_time();
    if (in && !notice_->get_visible()) {
        notice_->set_opacity(0);
    }
    noticeFade_ = notice_->add_tick_callback(
        [this, from, to, micros, start, in](const Glib::RefPtr<Gdk::FrameClock>&) {
            const double t = std::min(1.0, (g_get_monotonic_time() - start) / micros);
            // Fast at first, then slowing: halfway through the time, e is 1 - 0.5³ = 0.875, so a
            // notice fading out from 1 is already at 0.125.
            const double e = 1 - std::pow(1 - t, 3);
            notice_->set_opacity(from + (to - from) * e);
            if (t < 1) {
                return true;
            }
            noticeFade_ = 0;
            if (!in) {
                // Closed only after the fade has reached 0, as closing it earlier would cut the
                // fade short.
                notice_->popdown();
            }
            return false;
        });
}

}  // namespace kestrova::home
