/*
 * Builds the feedback form and keeps its controls in step with the form model. A control's handler
 * writes its value to the model and calls sync, which reads the model back into the buttons,
 * switches, labels and preview; the text views are filled once and from then on feed the model.
 * Setting a control can fire its handler, so syncing_ mutes those handlers while sync runs.
 * Leaving goes through leavePage, which asks first when holdsUnsentReport finds typed text not yet
 * taken, and a weak reference to alive_ tells the waiting question whether the screen still
 * exists.
 */
#include "features/feedback/widgets/feedback_screen.h"

#include <gtkmm/clipboard.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/separator.h>
#include <gtkmm/window.h>

#include "core/text/whitespace.h"
#include "design/widgets/copy_feedback_port.h"
#include "design/widgets/dialog_response.h"
#include "features/feedback/widgets/error_report_consent.h"

namespace kestrova::feedback {
namespace {

Gtk::Label* caption(const std::string& text, bool wrap = false) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(wrap);
    return label;
}

// Lays out a title and subtitle with `end` at the right. A caller that has to change the texts
// later passes its own `titleLabel`, or takes the subtitle's label through `subtitleOut`; the row
// owns that label, so the pointer is good while the row lives.
Gtk::Box* switchRow(const std::string& title, const std::string& subtitle, Gtk::Widget& end,
                    Gtk::Label* titleLabel = nullptr, Gtk::Label** subtitleOut = nullptr) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    Gtk::Label* head = titleLabel != nullptr ? titleLabel : caption(title);
    head->set_text(title);
    head->set_xalign(0);
    texts->pack_start(*head, Gtk::PACK_SHRINK);
    auto* sub = caption(subtitle, true);
    sub->get_style_context()->add_class("dim-label");
    texts->pack_start(*sub, Gtk::PACK_SHRINK);
    if (subtitleOut != nullptr) {
        *subtitleOut = sub;
    }
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    // Centred, since the default alignment would stretch a switch or button to the full height of
    // a row whose subtitle wraps.
    end.set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(end, Gtk::PACK_SHRINK);
    return row;
}

}  // namespace

// `model` must not be null, as it is used unchecked throughout. `reporter` may be null, which
// leaves out the error-reports section, and an empty `back` leaves out the arrow and makes
// leavePage do nothing.
FeedbackScreen::FeedbackScreen(std::shared_ptr<FeedbackFormModel> model,
                               std::shared_ptr<error_report::ErrorReporter> reporter,
                               std::function<void()> back)
    : model_(std::move(model)), reporter_(std::move(reporter)), back_fn_(std::move(back)) {
    set_name("FeedbackScreen");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    column_.set_border_width(16);
    column_.set_halign(Gtk::ALIGN_CENTER);
    column_.set_valign(Gtk::ALIGN_START);
    add(column_);

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    if (back_fn_) {
        back_.set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
        back_.set_relief(Gtk::RELIEF_NONE);
        back_.set_tooltip_text("Back");
        back_.set_name("feedback-back");
        back_.signal_clicked().connect([this] { leavePage(); });
        header->pack_start(back_, Gtk::PACK_SHRINK);
    }
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_markup("<b><big>Send feedback</big></b>");
    title->set_xalign(0);
    header->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
    column_.pack_start(*header, Gtk::PACK_SHRINK);
    column_.pack_start(
        *caption(std::string("Tell us about a problem or an idea. Write email opens it in your "
                             "mail app, addressed to ") +
                     kSupportEmail + ". Nothing is sent until you send it there.",
                 true),
        Gtk::PACK_SHRINK);

    auto* segments = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    segments->get_style_context()->add_class("linked");
    segments->get_style_context()->add_class("kv-segmented");
    idea_.join_group(problem_);
    for (auto* button : {&problem_, &idea_}) {
        button->set_mode(false);  // drawn as a segment, not a radio dot
        segments->pack_start(*button, Gtk::PACK_SHRINK);
    }
    problem_.set_image_from_icon_name("dialog-warning-symbolic");
    problem_.set_always_show_image(true);
    idea_.set_image_from_icon_name("starred-symbolic");
    idea_.set_always_show_image(true);
    // One handler serves both buttons: they share a group, so choosing Idea also turns Problem off
    // and fires this signal.
    problem_.signal_toggled().connect([this] {
        if (syncing_)
            return;
        model_->kind = problem_.get_active() ? FeedbackKind::Problem : FeedbackKind::Idea;
        sync();
    });
    column_.pack_start(*segments, Gtk::PACK_SHRINK);

    addField(problemFields_, "What happened", "What you saw, and where in the app", 2,
             &FeedbackFormModel::whatHappened);
    addField(problemFields_, "What you expected", "", 2, &FeedbackFormModel::expected);
    addField(problemFields_, "Steps to make it happen", "One step per line", 2,
             &FeedbackFormModel::steps);
    problemFields_.pack_start(*caption("How often"), Gtk::PACK_SHRINK);
    auto* chipRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    chipRow->get_style_context()->add_class("kv-segmented");
    // Must keep the order of the same array in sync: chip i stands for values[i] in both, and a
    // mismatch would light a different chip from the one pressed.
    const std::array<ProblemFrequency, 3> values = {
        ProblemFrequency::EveryTime, ProblemFrequency::Sometimes, ProblemFrequency::Once};
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        chips_[i].set_label(frequencyLabel(values[i]));
        // `values` is captured by copy because the array is local to the constructor, while the
        // handler runs long after it.
        chips_[i].signal_toggled().connect([this, i, values] {
            if (syncing_)
                return;
            const bool on = chips_[i].get_active();
            // Pressing the lit chip again clears the answer. With Sometimes lit, pressing Once
            // stores Once and sync puts Sometimes out; pressing Once again stores nullopt and no
            // chip stays lit.
            model_->frequency = on ? std::optional(values[i]) : std::nullopt;
            sync();
        });
        chipRow->pack_start(chips_[i], Gtk::PACK_SHRINK);
    }
    problemFields_.pack_start(*chipRow, Gtk::PACK_SHRINK);
    addField(ideaFields_, "Your idea", "What would make Kestrova work better for you?", 5,
             &FeedbackFormModel::idea);
    column_.pack_start(problemFields_, Gtk::PACK_SHRINK);
    column_.pack_start(ideaFields_, Gtk::PACK_SHRINK);
    ideaFields_.set_no_show_all(true);

    deviceSwitch_.property_active().signal_changed().connect([this] {
        if (syncing_)
            return;
        model_->includeDeviceDetails = deviceSwitch_.get_active();
        sync();
    });
    column_.pack_start(*switchRow("Include device details",
                                  "The app version and build, the system, the device model, and "
                                  "whether you are signed in and syncing. Nothing from your notes.",
                                  deviceSwitch_),
                       Gtk::PACK_SHRINK);
    buildErrorLogRows(column_);

    column_.pack_start(*caption("What the email holds"), Gtk::PACK_SHRINK);
    auto* previewBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    previewBox->get_style_context()->add_class("frame");
    previewBox->set_border_width(0);
    preview_.set_selectable(true);
    preview_.set_xalign(0);
    preview_.set_line_wrap(true);
    preview_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    preview_.set_margin_top(8);
    preview_.set_margin_bottom(8);
    preview_.set_margin_start(8);
    preview_.set_margin_end(8);
    previewBox->pack_start(preview_, Gtk::PACK_SHRINK);
    column_.pack_start(*previewBox, Gtk::PACK_SHRINK);

    noticeBox_.get_style_context()->add_class("frame");
    auto* noticeText = caption(
        "No mail app opened. Copy the report, then send it from any email account to:", true);
    notice_.set_markup(std::string("<b>") + kSupportEmail + "</b>");
    notice_.set_selectable(true);
    notice_.set_xalign(0);
    noticeBox_.pack_start(*noticeText, Gtk::PACK_SHRINK);
    noticeBox_.pack_start(notice_, Gtk::PACK_SHRINK);
    // The notice must stay hidden until sync shows it, even when a parent gets show_all. That call
    // passes over the children too, so they are shown one by one below.
    noticeBox_.set_no_show_all(true);
    noticeText->show();
    notice_.show();
    column_.pack_start(noticeBox_, Gtk::PACK_SHRINK);

    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    writeEmail_.set_image_from_icon_name("mail-send-symbolic");
    writeEmail_.set_always_show_image(true);
    writeEmail_.get_style_context()->add_class("suggested-action");
    writeEmail_.set_size_request(-1, 48);
    copy_.set_image_from_icon_name("edit-copy-symbolic");
    copy_.set_always_show_image(true);
    copy_.set_size_request(-1, 48);
    writeEmail_.signal_clicked().connect([this] {
        reportTaken_ = true;
        model_->writeEmail([this] { sync(); });
        // Runs without waiting for the callback, so that the button is greyed out as soon as
        // openingMail() is true. The callback's own sync picks up the state from then on, such as
        // the notice that no mail app opened.
        sync();
    });
    copy_.signal_clicked().connect([this] {
        // Copies the same previewText() that sync puts in the preview, so the clipboard holds what
        // the user has just read.
        Gtk::Clipboard::get()->set_text(model_->report().previewText());
        reportTaken_ = true;
        design::showCopiedFeedback(copy_, "Report copied");
    });
    actions->pack_start(writeEmail_, Gtk::PACK_SHRINK);
    actions->pack_start(copy_, Gtk::PACK_SHRINK);
    column_.pack_start(*actions, Gtk::PACK_SHRINK);

    if (reporter_) {
        column_.pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
        column_.pack_start(*Gtk::make_managed<ErrorReportsSection>(reporter_), Gtk::PACK_SHRINK);
    }
    // Has to come last: it gives the controls built above their first state from the model,
    // including which set of fields is visible.
    sync();
}

// Binds one text view to one string of the model through the member pointer, so all the fields
// share this code. `hint` must not be null; an empty one, as for "What you expected", adds no hint
// line.
Gtk::TextView& FeedbackScreen::addField(Gtk::Box& into, const char* label, const char* hint,
                                        int lines, std::string FeedbackFormModel::*member) {
    into.pack_start(*caption(label), Gtk::PACK_SHRINK);
    auto* view = Gtk::make_managed<Gtk::TextView>();
    view->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    // A minimum height of 22 pixels a line, so 2 lines ask for 44 and 5 for 110; the width is left
    // to the layout.
    view->set_size_request(-1, 22 * lines);
    view->set_tooltip_text(hint);
    // Filled before the handler is connected, since a change signal here would run sync while the
    // constructor is still building the form.
    view->get_buffer()->set_text(model_.get()->*member);
    view->get_buffer()->signal_changed().connect([this, view, member] {
        model_.get()->*member = view->get_buffer()->get_text();
        reportTaken_ = false;
        sync();
    });
    auto* frame = Gtk::make_managed<Gtk::Box>();
    frame->get_style_context()->add_class("frame");
    frame->pack_start(*view, Gtk::PACK_EXPAND_WIDGET);
    into.pack_start(*frame, Gtk::PACK_SHRINK);
    if (*hint != '\0') {
        auto* hintLabel = caption(hint);
        hintLabel->get_style_context()->add_class("dim-label");
        into.pack_start(*hintLabel, Gtk::PACK_SHRINK);
    }
    return *view;
}

// Looks at the fields of the chosen kind alone; the chips and switches do not count as work. Text
// is trimmed first, so an idea of three spaces lets the user leave without a question.
bool FeedbackScreen::holdsUnsentReport() const {
    if (reportTaken_) {
        return false;
    }
    const FeedbackFormModel& m = *model_;
    const auto typed = [](const std::string& text) { return !text::trim(text).empty(); };
    return m.kind == FeedbackKind::Problem
               ? typed(m.whatHappened) || typed(m.expected) || typed(m.steps)
               : typed(m.idea);
}

void FeedbackScreen::leavePage() {
    // asking_ keeps a second Escape or click from stacking another question on the one already
    // open.
    if (!back_fn_ || asking_) {
        return;
    }
    if (!holdsUnsentReport()) {
        back_fn_();
        return;
    }
    asking_ = true;
    // The lambda captures nothing and takes its state as parameters, because a coroutine copies
    // its parameters into its own frame, while captures would die with this temporary lambda at
    // the first suspension.
    spawn(
        [](FeedbackScreen* self, std::weak_ptr<char> alive) -> Task<void> {
            // The cast gives null when the screen is not inside a window; the question is then
            // shown without a parent.
            auto* parent = dynamic_cast<Gtk::Window*>(self->get_toplevel());
            auto dialog = std::make_unique<Gtk::MessageDialog>(
                "Discard your report?", false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
            if (parent != nullptr) {
                dialog->set_transient_for(*parent);
            }
            dialog->set_name("feedback-discard-question");
            dialog->set_secondary_text(
                "What you typed has not been sent or copied. It is gone once you leave.");
            dialog->add_button("Keep editing", Gtk::RESPONSE_CANCEL);
            dialog->add_button("Discard", Gtk::RESPONSE_ACCEPT);
            dialog->set_default_response(Gtk::RESPONSE_CANCEL);
            auto answering = design::dialogResponse(dialog.get());
            const int answer = co_await std::move(answering);
            dialog.reset();
            // The screen may have been destroyed while the question was open. `self` must not be
            // touched before this check, whereas the dialog belongs to the coroutine and can be
            // closed first.
            if (alive.expired()) {
                co_return;
            }
            // Reset for either answer, so that after "Keep editing" the next attempt to leave asks
            // again.
            self->asking_ = false;
            if (answer == Gtk::RESPONSE_ACCEPT) {
                self->back_fn_();
            }
        }(this, alive_),
        "feedback leave question");
}

// Adds the attach and clear rows if the model has an error log at this moment. Otherwise neither
// row exists and clearSubtitle_ stays null, which is why sync tests it.
void FeedbackScreen::buildErrorLogRows(Gtk::Box& column) {
    if (!model_->hasErrorLog()) {
        return;
    }
    attachSwitch_.property_active().signal_changed().connect([this] {
        if (syncing_)
            return;
        model_->attachErrorLog = attachSwitch_.get_active();
        sync();
    });
    column.pack_start(*switchRow(model_->attachSwitchTitle(),
                                 "Errors the app ran into on this device: when, which build, the "
                                 "kind of error and where in the app. Never anything from your "
                                 "notes.",
                                 attachSwitch_, &attachTitle_),
                      Gtk::PACK_SHRINK);
    clear_.set_relief(Gtk::RELIEF_NONE);
    clear_.signal_clicked().connect([this] {
        model_->clearErrorLog();
        sync();
    });
    column.pack_start(
        *switchRow("Clear error log", model_->clearRowSubtitle(), clear_, nullptr, &clearSubtitle_),
        Gtk::PACK_SHRINK);
}

void FeedbackScreen::sync() {
    // Without this flag the setters below would write into the model halfway through. Say the
    // frequency has just gone from EveryTime to Sometimes: putting out the first chip would run
    // its handler, store nullopt, and the second chip would then find nothing to light.
    syncing_ = true;
    const bool problem = model_->kind == FeedbackKind::Problem;
    // Both buttons are set because a radio group keeps one lit: turning Problem off does not by
    // itself choose Idea, the next line does.
    problem_.set_active(problem);
    idea_.set_active(!problem);
    problemFields_.set_visible(problem);
    ideaFields_.set_visible(!problem);
    if (!problem) {
        ideaFields_.show_all();
    }
    const std::array<ProblemFrequency, 3> values = {
        ProblemFrequency::EveryTime, ProblemFrequency::Sometimes, ProblemFrequency::Once};
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        chips_[i].set_active(model_->frequency == values[i]);
    }
    deviceSwitch_.set_active(model_->includeDeviceDetails);
    if (model_->hasErrorLog()) {
        const bool enabled = model_->errorLogControlsEnabled();
        attachTitle_.set_text(model_->attachSwitchTitle());
        attachSwitch_.set_active(model_->attachErrorLog);
        attachSwitch_.set_sensitive(enabled);
        clear_.set_sensitive(enabled);
        if (clearSubtitle_ != nullptr) {
            clearSubtitle_->set_text(model_->clearRowSubtitle());
        }
    }
    // The report contains what the user typed, so it is escaped; a "<" in it would otherwise break
    // the markup.
    preview_.set_markup("<span font_family=\"Ubuntu Mono, monospace\">" +
                        Glib::Markup::escape_text(model_->report().previewText()) + "</span>");
    noticeBox_.set_visible(model_->showNoMailAppNotice());
    writeEmail_.set_sensitive(!model_->openingMail());
    syncing_ = false;
}

}  // namespace kestrova::feedback
