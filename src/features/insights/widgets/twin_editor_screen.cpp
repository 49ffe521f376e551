/*
 * Shows a source note and its insight in two embedded editors, side by side or one at a time, and
 * controls how the user leaves them. The constructor builds the widgets behind a loader and starts
 * load, which reads both notes, keeps a snapshot of the insight and finds the citation number.
 * Save stores both notes and leaves; close stores them too, then compares the insight with the
 * snapshot to decide whether to ask. Both raise closing_, so one cannot start while the other
 * runs. refresh and applyLayout redraw the controls and the panes from the fields.
 */
#include "features/insights/widgets/twin_editor_screen.h"

#include <glibmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>
#include <utility>

#include "core/async/completer.h"
#include "core/async/frame.h"
#include "core/log/debug_log.h"
#include "features/insights/logic/insight_source_labels.h"
#include "features/insights/widgets/insights_styles.h"
#include "features/insights/widgets/source_row_parts.h"
#include "notes/providers/repository_providers.h"
#include "notes/repositories/insights_repository.h"

namespace kestrova::insights {

namespace {

constexpr int kPaneHeaderHeight = 44;
constexpr int kSaveInset = 18;

// Rethrows to get at the message, so `failure` must hold an exception. Something not derived from
// std::exception gives "unknown error".
std::string describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// The label is packed first, so what a caller packs at the start later stands to its right. The
// common height lets the separators under both headers line up.
Gtk::Box* paneHeader(Gtk::Box& header, const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->get_style_context()->add_class("insight-header");
    header.pack_start(*label, false, false);
    header.set_size_request(-1, kPaneHeaderHeight);
    header.set_margin_start(12);
    header.set_margin_end(8);
    return &header;
}

}  // namespace

// The editors are created right away, before load has read anything; the stack keeps them out of
// sight until loaded_ is set. An empty `askClose` means the built-in dialog.
TwinEditorScreen::TwinEditorScreen(ProviderContainer& container, std::int64_t insightId,
                                   std::int64_t sourceId, InsightsHost host,
                                   std::function<Task<CloseChoice>(Gtk::Widget&)> askClose)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      insightId_(insightId),
      sourceId_(sourceId),
      host_(std::move(host)),
      askClose_(std::move(askClose)) {
    installInsightsStyles();
    set_name("twin-editor-screen");
    get_style_context()->add_class("app-gradient-background");

    bar_.set_border_width(8);
    close_.set_image_from_icon_name("window-close-symbolic");
    close_.set_tooltip_text("Close");
    close_.set_relief(Gtk::RELIEF_NONE);
    close_.set_name("twin-close");
    close_.signal_clicked().connect([this] { leavePage(); });
    title_.set_xalign(0);
    title_.get_style_context()->add_class("insight-title");
    status_->set_name("twin-status");
    status_->set_valign(Gtk::ALIGN_CENTER);
    // show_all below skips widgets marked like this. refresh decides on the status and the import
    // button, applyLayout on the segments, whose two buttons are therefore shown by hand.
    status_->set_no_show_all(true);
    bar_.pack_start(close_, false, false);
    bar_.pack_start(title_, true, true);
    bar_.pack_end(*status_, false, false);
    pack_start(bar_, false, false);

    loading_ = makeInsightsLoader(host_.loader, 32);

    // The narrow window's segments.
    segments_.get_style_context()->add_class("linked");
    segments_.get_style_context()->add_class("twin-segments");
    segments_.set_halign(Gtk::ALIGN_CENTER);
    segments_.set_margin_top(4);
    segments_.set_margin_bottom(6);
    segments_.pack_start(sourceSegment_, false, false);
    segments_.pack_start(insightSegment_, false, false);
    sourceSegment_.show();
    insightSegment_.show();
    segments_.set_no_show_all(true);
    // A press selects its segment (pressing the selected one keeps it); the layout's own
    // set_active calls are not presses.
    sourceSegment_.signal_toggled().connect([this] {
        if (!applyingLayout_) {
            segment_ = 0;
            applyLayout();
        }
    });
    insightSegment_.signal_toggled().connect([this] {
        if (!applyingLayout_) {
            segment_ = 1;
            applyLayout();
        }
    });

    // Source pane.
    paneHeader(sourceHeader_, "Source");
    sourceNumber_.get_style_context()->add_class("insight-muted");
    sourceHeader_.pack_start(sourceNumber_, false, false);
    import_.set_image_from_icon_name("go-next-symbolic");
    import_.set_tooltip_text("Import with reference");
    import_.set_name("twin-import");
    import_.set_valign(Gtk::ALIGN_CENTER);
    import_.set_no_show_all(true);
    import_.signal_clicked().connect([this] { importWithReference(); });
    sourceHeader_.pack_end(import_, false, false);
    sourcePane_.pack_start(sourceHeader_, false, false);
    sourcePane_.pack_start(*Gtk::make_managed<Gtk::Separator>(), false, false);

    // Insight pane, with the floating Save.
    auto* insightHeader = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    paneHeader(*insightHeader, "Insight");
    insightColumn_.pack_start(*insightHeader, false, false);
    insightColumn_.pack_start(*Gtk::make_managed<Gtk::Separator>(), false, false);
    save_.set_name("twin-save");
    save_.get_style_context()->add_class("twin-save");
    save_.get_style_context()->add_class("suggested-action");
    save_.set_halign(Gtk::ALIGN_END);
    save_.set_valign(Gtk::ALIGN_END);
    save_.set_margin_end(kSaveInset);
    save_.set_margin_bottom(kSaveInset);
    save_.signal_clicked().connect([this] { spawn(save(), "saving the twin editor"); });
    // A disabled Save does not lift. Returning false lets the button's own hover handling run as
    // well.
    save_.signal_enter_notify_event().connect([this](GdkEventCrossing*) {
        if (save_.get_sensitive()) {
            save_.get_style_context()->add_class("lifted");
        }
        return false;
    });
    save_.signal_leave_notify_event().connect([this](GdkEventCrossing*) {
        save_.get_style_context()->remove_class("lifted");
        return false;
    });
    insightPane_.add_overlay(save_);

    // Without this function, or when it returns null, a pane has its header but no editor.
    if (host_.embeddedEditor) {
        sourceEditor_ = host_.embeddedEditor(sourceId_, &sourceController_, true);
        insightEditor_ = host_.embeddedEditor(insightId_, &insightController_, false);
    }
    if (sourceEditor_) {
        sourceEditor_->set_name("twin-source-" + std::to_string(sourceId_));
        sourceEditor_->set_vexpand(true);
        sourcePane_.pack_start(*sourceEditor_, true, true);
    }
    if (insightEditor_) {
        insightEditor_->set_name("twin-insight-" + std::to_string(insightId_));
        insightEditor_->set_vexpand(true);
        insightColumn_.pack_start(*insightEditor_, true, true);
    }
    // The panes do not add up their editors' minimum widths: a window narrower than both
    // together must still reach the one-pane layout. A pane narrower than its editor scrolls
    // sideways rather than cutting the editor's controls off.
    for (Gtk::ScrolledWindow* clip : {&sourceClip_, &insightClip_}) {
        clip->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
        clip->set_shadow_type(Gtk::SHADOW_NONE);
    }
    sourceClip_.add(sourcePane_);
    insightClip_.add(insightColumn_);
    // The Save floats over the visible part of the pane, not over its clipped content.
    insightPane_.add(insightClip_);
    split_.get_style_context()->add_class("twin-split");
    // Both panes grow with the window, and the divider cannot push either below its minimum, which
    // the scrolled windows keep small.
    split_.pack1(sourceClip_, true, false);
    split_.pack2(insightPane_, true, false);
    panes_.pack_start(segments_, false, false);
    panes_.pack_start(split_, true, true);

    body_.add(*loading_, "loading");
    body_.add(panes_, "panes");
    pack_start(body_, true, true);
    show_all();
    // Comes after show_all because a stack does not switch to a child that is not visible.
    body_.set_visible_child("loading");

    sourceController_.setSelectionListener([this](bool has) {
        if (has != sourceHasSelection_) {
            sourceHasSelection_ = has;
            refresh();
        }
    });
    refresh();
    // Started last, so the widgets that load changes through refresh and applyLayout are in place
    // whenever it runs.
    spawn(load(), "opening the twin editor");
}

TwinEditorScreen::~TwinEditorScreen() {
    // Must come before the answer is completed: close then wakes to a dead token and returns
    // without touching the screen.
    guard_.dispose();
    // A close still asking ends (its view is gone) rather than waiting for good.
    if (auto answer = std::exchange(closeAnswer_, nullptr)) {
        answer->complete(CloseChoice::cancel);
    }
    // The idle callback and the selection listener both capture the screen, so they are taken off
    // before it goes.
    layoutIdle_.disconnect();
    insightController_.setActiveCitation(std::nullopt);
    sourceController_.setSelectionListener({});
}

void TwinEditorScreen::leavePage() {
    spawn(close(), "closing the twin editor");
}

// Derives the controls from the fields and changes none of them, so it can be called at will, and
// has to be called after a change to closing_, saving_, loaded_, sourceHasSelection_ or
// citationNumber_. Number 3 shows as "[3]"; no number yet leaves the label empty.
void TwinEditorScreen::refresh() {
    title_.set_text(twinEditorTitle(citationNumber_));
    sourceNumber_.set_text(citationNumber_ ? "[" + std::to_string(*citationNumber_) + "]" : "");
    close_.set_sensitive(!closing_);
    status_->set_visible(closing_);
    import_.set_visible(sourceHasSelection_);
    import_.set_sensitive(!closing_);
    save_.set_label(saving_ ? "Saving\u2026" : "Save");
    save_.set_sensitive(!saving_ && !closing_);
    // Save can be disabled with the pointer still on it, so the hover look is removed here as
    // well.
    if (!save_.get_sensitive()) {
        save_.get_style_context()->remove_class("lifted");
    }
    body_.set_visible_child(loaded_ ? "panes" : "loading");
}

// An allocation at an unchanged width schedules nothing, which is what lets a dragged divider
// stay. Returning from the narrow layout counts as a change even at the old width, because
// sideBySide_ differs.
void TwinEditorScreen::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Box::on_size_allocate(allocation);
    const int width = allocation.get_width();
    const bool wide = width >= kSideBySideMinWidth;
    // A new window width splits the panes evenly again (a dragged divider stays until then).
    if ((wide != sideBySide_ || (wide && width != splitWidth_)) && !layoutIdle_.connected()) {
        // Not during the allocation: the layout change asks for a new one.
        layoutIdle_ = Glib::signal_idle().connect([this, wide, width] {
            sideBySide_ = wide;
            if (wide) {
                splitWidth_ = width;
            }
            applyLayout();
            return false;
        });
    }
}

// set_active emits "toggled", so the flag keeps the segment handlers from taking these calls for
// presses. It also restores the look of a pressed segment that was already selected: the press
// switched it off, segment_ stays the same and it is switched on again. Wide shows both panes,
// narrow the one segment_ names.
void TwinEditorScreen::applyLayout() {
    applyingLayout_ = true;
    sourceSegment_.set_active(segment_ == 0);
    insightSegment_.set_active(segment_ == 1);
    applyingLayout_ = false;
    segments_.set_visible(!sideBySide_);
    sourceClip_.set_visible(sideBySide_ || segment_ == 0);
    insightPane_.set_visible(sideBySide_ || segment_ == 1);
    // No width is known before the first wide allocation. A width of 1201 puts the divider at 600.
    if (sideBySide_ && splitWidth_ > 0) {
        split_.set_position(splitWidth_ / 2);  // equal widths, source first
    }
}

void TwinEditorScreen::toast(const std::string& message, bool isError) {
    if (host_.toast) {
        host_.toast(*this, message, isError);
    }
}

// Several paths end here. The flag lets the first one pop and goes up before the call, so a second
// pop cannot take away another page.
void TwinEditorScreen::leave() {
    if (left_) {
        return;
    }
    left_ = true;
    if (host_.pop) {
        host_.pop();
    }
}

// Each early return before loaded_ is set leaves the loader showing, with Close still working. The
// token is tested after each wait, since the screen may be gone by then.
Task<void> TwinEditorScreen::load() {
    const LifetimeToken alive = guard_.token();
    auto thoughts = container_.read(notes::thoughtsRepositoryProvider);
    auto insights = container_.read(notes::insightsRepositoryProvider);
    if (!thoughts || !insights) {
        co_return;
    }
    try {
        auto readingSource = thoughts->getThoughtById(sourceId_);
        const auto source = co_await std::move(readingSource);
        if (!alive.isAlive() || !source) {
            co_return;  // the loader stays; the close button leaves
        }
        // The source may have been returned to its folder or moved to another insight since the
        // page was requested.
        if (source->insightId != insightId_) {
            toast("This source is no longer attached to the insight.", true);
            leave();
            co_return;
        }
        auto readingInsight = thoughts->getThoughtById(insightId_);
        const auto insight = co_await std::move(readingInsight);
        if (!alive.isAlive()) {
            co_return;
        }
        if (insight) {
            // Taken before the panes appear, so it holds the insight as it was before edits made
            // here. close compares with it and discard restores it.
            snapshot_ = InsightSnapshot::of(*insight);
        }
        int number = 0;
        // A number already stored is used as it is; otherwise the repository assigns one, because
        // an import needs it.
        if (source->sourceCitationNumber) {
            number = static_cast<int>(*source->sourceCitationNumber);
        } else {
            auto numbering = insights->ensureCitationNumber(sourceId_);
            number = co_await std::move(numbering);
            if (!alive.isAlive()) {
                co_return;
            }
        }
        citationNumber_ = number;
        loaded_ = true;
        refresh();
        applyLayout();
        // Waits until after a frame, when the panes have replaced the loader. The screen may have
        // gone by then, hence the captured token.
        afterFrame([this, alive, number] {
            if (alive.isAlive()) {
                insightController_.setActiveCitation(number);
            }
        });
    } catch (const std::exception& e) {
        debugLog(std::string("Opening the twin editor failed: ") + e.what());
    }
}

// The text goes in with a space after it, attributed to the citation number: "Text" under number 3
// is inserted as "Text " for 3. In the narrow layout the insight's pane then comes forward to show
// the result.
void TwinEditorScreen::importWithReference() {
    if (!citationNumber_) {
        return;
    }
    const auto text = sourceController_.readSelectedText();
    // The button shows just while there is a selection, but reading it can still yield nothing.
    // That earns a hint, not an error.
    if (!text || text->empty()) {
        toast("Select text in the source first.", false);
        return;
    }
    insightController_.insertAttributedText(*text + " ", *citationNumber_);
    if (!sideBySide_) {
        segment_ = 1;
        applyLayout();
    }
}

// The common end of save and of a close that keeps the insight. Marking comes before leaving: if
// it throws, the exception reaches the caller, which keeps the page open and reports it. The
// caller passes its own token, so a screen that goes during the wait is not touched.
Task<void> TwinEditorScreen::finish(LifetimeToken alive) {
    if (auto insights = container_.read(notes::insightsRepositoryProvider)) {
        auto marking = insights->markIngested(sourceId_);
        co_await std::move(marking);
    }
    if (alive.isAlive()) {
        insightController_.setActiveCitation(std::nullopt);
        leave();
    }
}

Task<void> TwinEditorScreen::save() {
    if (closing_ || saving_) {
        co_return;
    }
    const LifetimeToken alive = guard_.token();
    // Setting closing_ as well makes close return at once and disables the close and import
    // buttons for as long as the save runs.
    closing_ = true;
    saving_ = true;
    refresh();
    std::exception_ptr failure;
    try {
        auto savingSource = sourceController_.save();
        co_await std::move(savingSource);
        auto savingInsight = insightController_.save();
        co_await std::move(savingInsight);
        auto finishing = finish(alive);
        co_await std::move(finishing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive.isAlive()) {
        co_return;
    }
    // Just a failure gives the controls back. After a success closing_ stays set, so nothing new
    // starts while the page goes away.
    if (failure) {
        toast("Could not save insight: " + describe(failure), true);
        closing_ = false;
    }
    saving_ = false;
    refresh();
}

// Stores both notes first, because the comparison below reads the insight from the repository and
// would miss edits still in the editor. An unchanged insight finishes without a question; a
// changed one leads to save, discard or cancel. closing_ is cleared again on cancel and on
// failure.
Task<void> TwinEditorScreen::close() {
    if (closing_) {
        co_return;
    }
    const LifetimeToken alive = guard_.token();
    closing_ = true;
    refresh();
    std::exception_ptr failure;
    try {
        auto savingSource = sourceController_.save();
        co_await std::move(savingSource);
        auto savingInsight = insightController_.save();
        co_await std::move(savingInsight);
        if (!alive.isAlive()) {
            co_return;
        }
        if (!snapshot_.taken) {
            // Still loading: nothing was read to compare with or to restore, and the source
            // was never shown beside the insight, so it is not marked processed either.
            leave();
            co_return;
        }
        auto reading =
            container_.read(notes::thoughtsRepositoryProvider)->getThoughtById(insightId_);
        const auto row = co_await std::move(reading);
        if (!alive.isAlive()) {
            co_return;
        }
        // Unchanged means nothing to ask about, but the source still counts as processed.
        if (!insightChangedSince(snapshot_, row)) {
            auto finishing = finish(alive);
            co_await std::move(finishing);
            co_return;
        }
        auto asking = askCloseChoice();
        const CloseChoice choice = co_await std::move(asking);
        if (!alive.isAlive()) {
            co_return;
        }
        // The edits were stored at the top, so choosing Save needs no further write of the notes.
        if (choice == CloseChoice::save) {
            auto finishing = finish(alive);
            co_await std::move(finishing);
        } else if (choice == CloseChoice::discard) {
            auto discarding = discard(alive);
            co_await std::move(discarding);
        } else {
            // The edits stay stored and the snapshot stays as it was, so the next close again
            // compares with the insight as it was opened.
            closing_ = false;
            refresh();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && alive.isAlive()) {
        closing_ = false;
        refresh();
        toast("Could not close: " + describe(failure), true);
    }
}

// Undoes the insight alone; edits to the source, stored by close, remain. The restore is given the
// versions this editor saved, and when it reports a change from elsewhere the insight is kept and
// the user is told.
Task<void> TwinEditorScreen::discard(LifetimeToken alive) {
    insightController_.discardLocalChanges();
    auto thoughts = container_.read(notes::thoughtsRepositoryProvider);
    auto restoring = restoreInsightSnapshot(*thoughts, insightId_, snapshot_,
                                            insightController_.savedVersions());
    const RestoreOutcome outcome = co_await std::move(restoring);
    if (!alive.isAlive()) {
        co_return;
    }
    // Repeated after the wait, for whatever the editor took in meanwhile.
    insightController_.discardLocalChanges();
    insightController_.setActiveCitation(std::nullopt);
    if (outcome == RestoreOutcome::changedElsewhere) {
        toast("The insight was changed elsewhere meanwhile, so it was kept as it is.", false);
    }
    leave();
}

// Turns the dialog's signal into something close can wait for: the response handler completes a
// Completer whose future is awaited here. A function given to the constructor replaces the dialog
// altogether.
Task<CloseChoice> TwinEditorScreen::askCloseChoice() {
    if (askClose_) {
        auto asking = askClose_(*this);
        co_return co_await std::move(asking);
    }
    // Outside a window get_toplevel gives a widget that is no Gtk::Window; the cast is then null
    // and the dialog has no parent.
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    closeDialog_ = std::make_unique<Gtk::MessageDialog>(
        "Unsaved changes", false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
    Gtk::MessageDialog& dialog = *closeDialog_;
    if (window != nullptr) {
        dialog.set_transient_for(*window);
    }
    dialog.set_secondary_text(
        "Keep the edits you made to this insight, or discard them and restore the original?");
    dialog.add_button("Keep editing", static_cast<int>(CloseChoice::cancel));
    dialog.add_button("Discard", static_cast<int>(CloseChoice::discard));
    dialog.add_button("Save", static_cast<int>(CloseChoice::save));
    dialog.set_default_response(static_cast<int>(CloseChoice::save));
    if (auto* emphasised = dialog.get_widget_for_response(static_cast<int>(CloseChoice::save))) {
        emphasised->get_style_context()->add_class("suggested-action");
    }
    auto done = std::make_shared<Completer<CloseChoice>>();
    // The destructor and the response handler both take the answer out of this field before
    // completing it, so it is completed once.
    closeAnswer_ = done;
    dialog.signal_response().connect([this](int response) {
        // Closing the dialog by Escape or its window frame sends another response id, which counts
        // as "Keep editing".
        CloseChoice choice = CloseChoice::cancel;
        if (response == static_cast<int>(CloseChoice::save)) {
            choice = CloseChoice::save;
        } else if (response == static_cast<int>(CloseChoice::discard)) {
            choice = CloseChoice::discard;
        }
        // Hidden rather than deleted, since its own signal is still being emitted. This comes
        // before the answer, which can let close go on and leave the page.
        closeDialog_->hide();
        if (auto answer = std::exchange(closeAnswer_, nullptr)) {
            answer->complete(choice);
        }
    });
    dialog.show();
    auto waiting = done->future();
    const CloseChoice choice = co_await std::move(waiting);
    co_return choice;
}

}  // namespace kestrova::insights
