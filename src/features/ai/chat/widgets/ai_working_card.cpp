/*
 * Draws the activity of a running reply and the review lines that go with a finished one.
 * AiWorkingCard stores its inputs, derives a model from the session and the clock, and redraws
 * from it on each update and on each tick of a one-second timer that runs while the card is
 * visible and mapped. Step rows are made again when the steps or the history's open state differ
 * from what was last built; otherwise the status line alone is refreshed in place. The thinking
 * text scrolls along with its end until the reader moves away from it. The reflecting line runs on
 * a timer of its own, and the saved notice changes only when toggled.
 */
#include "features/ai/chat/widgets/ai_working_card.h"

#include <glibmm/main.h>

#include <algorithm>

#include "core/text/whitespace.h"
#include "design/widgets/prism_refract_line.h"
#include "features/ai/chat/logic/ai_chat_conversation_format.h"
#include "features/ai/chat/models/ai_message_reasoning.h"

namespace kestrova::ai {

namespace {

DateTime nowFrom(const std::function<DateTime()>& clock) {
    return clock ? clock() : DateTime::now();
}

design::TextSpec smallLabelSpec() {
    design::TextSpec spec;
    spec.size = 12;
    spec.weight = 500;
    spec.letterSpacing = 0.15;
    return spec;
}

bool sameLine(const AiActivityLineView& a, const AiActivityLineView& b) {
    return a.text == b.text && a.state == b.state && a.tool == b.tool && a.verb == b.verb &&
           a.preview == b.preview && a.error == b.error && a.notes == b.notes;
}

// Whether two models show the same step rows and status (the elapsed time aside).
bool sameSteps(const AiWorkingCardModel& a, const AiWorkingCardModel& b) {
    const auto sameStatus = [](const AiActivityStatus& x, const AiActivityStatus& y) {
        return x.text == y.text && x.failed == y.failed && x.running == y.running;
    };
    // The presence check comes first, so the dereferences after it are reached with both values
    // set: if a has a status here, b has one too. The current step is compared the same way.
    if (a.status.has_value() != b.status.has_value() ||
        (a.status && !sameStatus(*a.status, *b.status))) {
        return false;
    }
    if (a.currentStep.has_value() != b.currentStep.has_value() ||
        (a.currentStep && !sameLine(*a.currentStep, *b.currentStep))) {
        return false;
    }
    // With both end iterators given, std::equal also returns false for lists of different lengths,
    // so a shorter list is not read past its end.
    return a.stepCount == b.stepCount &&
           std::equal(a.earlierSteps.begin(), a.earlierSteps.end(), b.earlierSteps.begin(),
                      b.earlierSteps.end(), sameLine);
}

}  // namespace

AiActivityStatusLine::AiActivityStatusLine() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6) {
    get_style_context()->add_class("kv-chat-status-line");
    spinner_.set_size_request(13, 13);
    mark_.set_pixel_size(13);
    text_.set_xalign(0);
    text_.set_ellipsize(Pango::ELLIPSIZE_END);
    text_.set_single_line_mode(true);
    text_.get_style_context()->add_class("kv-chat-step-text");
    elapsed_.get_style_context()->add_class("kv-chat-muted");
    elapsed_.get_style_context()->add_class("numeric");
    pack_start(spinner_, Gtk::PACK_SHRINK);
    pack_start(mark_, Gtk::PACK_SHRINK);
    pack_start(text_, Gtk::PACK_SHRINK);
    pack_start(elapsed_, Gtk::PACK_SHRINK);
    // Keeps a show_all on the footer from reaching the spinner, mark and labels that update has
    // hidden. The line therefore stays hidden until update calls show itself.
    set_no_show_all(true);
}

AiActivityStatusLine::~AiActivityStatusLine() = default;

// Reads whichever widget carries the wording now. The refracting line is kept once made, so its
// existence alone does not mean it is in use.
std::string AiActivityStatusLine::text() const {
    return refract_ && refract_->get_visible() ? refract_->text() : std::string(text_.get_text());
}

// Runs with every streamed piece and every tick, so each path sets the visibility of all the parts
// it shares with the other: the line may switch between refracting and plain, or from running to
// failed, at any call.
void AiActivityStatusLine::update(const AiActivityStatus& status, std::int64_t elapsedSeconds,
                                  const AiChatFestiveFacts& festive, const DateTime& now) {
    // A text set on the status is shown as it is; without one the wording is worked out from the
    // elapsed time, the festive facts and the current moment.
    const std::string shown =
        status.text ? *status.text : AiStatusWording::working(elapsedSeconds, festive.wording, now);
    // The refracting form is for generated wording of a running status. A status with its own
    // text, a stopped one or a failed one takes the plain form even during an event that asks for
    // refraction.
    const bool refracting =
        festive.refractingLines && status.running && !status.text && !status.failed;
    const auto style = text_.get_style_context();
    if (status.failed) {
        style->add_class("kv-chat-error");
    } else {
        style->remove_class("kv-chat-error");
    }
    // A label given its own text again is laid out again, and with it the card: the line is
    // updated with every streamed piece.
    const auto setText = [](Gtk::Label& label, const std::string& text) {
        if (label.get_text() != text) {
            label.set_text(text);
        }
    };
    setText(elapsed_, formatElapsedSeconds(elapsedSeconds));
    if (refracting) {
        // Made at first need, then reused. It is packed last, so it is moved to position 0 to
        // stand before the elapsed time.
        if (!refract_) {
            refract_ = std::make_unique<design::PrismRefractLine>(shown, festive.refractPalette);
            refract_->setTextSpec(smallLabelSpec());
            pack_start(*refract_, Gtk::PACK_EXPAND_WIDGET);
            reorder_child(*refract_, 0);
        }
        refract_->setText(shown);
        refract_->show();
        spinner_.hide();
        mark_.hide();
        text_.hide();
        elapsed_.show();
    } else {
        if (refract_) {
            refract_->hide();
        }
        setText(text_, shown);
        text_.show();
        if (status.running) {
            spinner_.start();
            spinner_.show();
            mark_.hide();
        } else {
            spinner_.stop();
            spinner_.hide();
            mark_.set_from_icon_name(
                status.failed ? "dialog-error-symbolic" : "media-playback-stop-symbolic",
                Gtk::ICON_SIZE_MENU);
            mark_.set_pixel_size(13);
            auto markStyle = mark_.get_style_context();
            // Both classes are cleared first, since the same mark can show a failure at one update
            // and a plain stop at the next.
            markStyle->remove_class("kv-chat-error");
            markStyle->remove_class("kv-chat-muted");
            markStyle->add_class(status.failed ? "kv-chat-error" : "kv-chat-muted");
            mark_.show();
        }
        // Elapsed time is shown while running; a stopped or failed line keeps its text and mark
        // alone.
        elapsed_.set_visible(status.running);
    }
    show();
}

AiWorkingCard::AiWorkingCard(std::function<DateTime()> clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4),
      clock_(std::move(clock)),
      reasoningToggle_("Reasoning", false, [this] {
          // Looks up inputs_ at click time, so the callback from the latest update is the one that
          // runs. The card does not flip the state itself: the toggle follows reasoningExpanded in
          // the next inputs.
          if (inputs_.toggleReasoning) {
              inputs_.toggleReasoning();
          }
      }) {
    get_style_context()->add_class("kv-chat-working-card");
    pack_start(steps_, Gtk::PACK_SHRINK);
    pack_start(reasoningToggle_, Gtk::PACK_SHRINK);
    thinking_.set_selectable(true);
    thinking_.set_xalign(0);
    thinking_.set_yalign(0);
    thinking_.get_style_context()->add_class("kv-chat-thinking-text");
    thinkingScroll_.add(thinking_);
    thinkingScroll_.get_style_context()->add_class("kv-chat-thinking-box");
    thinkingScroll_.set_margin_start(10);
    thinkingScroll_.show_all();
    thinkingScroll_.hide();
    thinkingReveal_.add(thinkingScroll_);
    thinkingReveal_.set_transition_duration(180);
    pack_start(thinkingReveal_, Gtk::PACK_SHRINK);
    footer_.pack_start(statusLine_, Gtk::PACK_EXPAND_WIDGET);
    signal_map().connect([this] { syncTicker(); });
    signal_unmap().connect([this] { ticker_.disconnect(); });
    // The box grows in more than one layout pass after a piece arrives: each keeps it at its end
    // while the reader is there. A reader who scrolled up keeps their place until they come back
    // down to the end.
    const auto adjustment = thinkingScroll_.get_vadjustment();
    adjustment->signal_changed().connect([this] {
        if (followThinking_) {
            thinkingToEnd();
        }
    });
    adjustment->signal_value_changed().connect([this, adjustment] {
        if (!jumping_) {
            // Within one pixel of the end counts as being there. With an upper of 500 and a page
            // of 140 the end is at 360: a value of 359 still follows, while 350 means the reader
            // has scrolled up. Jumps made by thinkingToEnd are left out through jumping_.
            readerAway_ =
                adjustment->get_value() < adjustment->get_upper() - adjustment->get_page_size() - 1;
            followThinking_ = !readerAway_;
        }
    });
    // A show_all on a parent must not bring up a card whose model says it is hidden; rebuild
    // decides that.
    set_no_show_all(true);
}

// The timer's lambda holds a bare this and a sigc::connection does not disconnect on destruction,
// so the timer has to be stopped by hand.
AiWorkingCard::~AiWorkingCard() {
    ticker_.disconnect();
}

void AiWorkingCard::update(AiWorkingCardInputs inputs) {
    inputs_ = std::move(inputs);
    rebuild();
}

void AiWorkingCard::tick() {
    rebuild();
}

// May be called at any time and as often as wanted: a running timer is kept rather than joined by
// a second one, which matters because each tick comes back here through rebuild.
void AiWorkingCard::syncTicker() {
    if (model_.visible && get_mapped()) {
        if (!ticker_.connected()) {
            ticker_ = Glib::signal_timeout().connect_seconds(
                [this] {
                    tick();
                    return true;
                },
                1);
        }
    } else {
        ticker_.disconnect();
    }
}

void AiWorkingCard::rebuild() {
    // Read once, so that the model and the wording of the status line are worked out for the same
    // moment.
    const DateTime now = nowFrom(clock_);
    model_ = workingCardModel(inputs_.session, now);
    if (!model_.visible) {
        // Forgetting the built steps makes the next visible model go through rebuildSteps,
        // whatever was drawn before.
        builtSteps_.reset();
        hide();
        syncTicker();
        return;
    }
    // When the elapsed time goes from 5 to 6 seconds and the steps stay equal, this branch updates
    // the status line and keeps the rows. Opening or closing the history forces the other branch
    // though the model is the same.
    if (builtSteps_ && historyExpanded_ == builtHistoryExpanded_ &&
        sameSteps(*builtSteps_, model_)) {
        if (model_.status) {
            statusLine_.update(*model_.status, model_.elapsedSeconds, inputs_.festive, now);
        }
    } else {
        rebuildSteps(now);
    }
    showThinking();
    show();
    // Comes after show, as the timer needs a mapped card. If the parent is not on screen yet, the
    // map handler starts the timer later.
    syncTicker();
}

void AiWorkingCard::rebuildSteps(const DateTime& now) {
    builtSteps_ = model_;
    builtHistoryExpanded_ = historyExpanded_;
    std::vector<Gtk::Widget*> footer;
    // Empties the footer before currentRow_ and history_ are replaced below, so the old widgets
    // are out of the box by the time their owners destroy them. statusLine_ is a member and is
    // merely packed again.
    for (Gtk::Widget* child : footer_.get_children()) {
        footer_.remove(*child);
    }
    // A status takes the footer's main place over a current step; the step's row is made when
    // there is no status.
    if (model_.status) {
        statusLine_.update(*model_.status, model_.elapsedSeconds, inputs_.festive, now);
        footer_.pack_start(statusLine_, Gtk::PACK_EXPAND_WIDGET);
        currentRow_.reset();
    } else if (model_.currentStep) {
        currentRow_ = std::make_unique<AiActivityLineRow>(*model_.currentStep);
        footer_.pack_start(*currentRow_, Gtk::PACK_EXPAND_WIDGET);
    } else {
        currentRow_.reset();
    }
    if (!model_.earlierSteps.empty()) {
        history_ =
            std::make_unique<AiActivityHistoryToggle>(model_.stepCount, historyExpanded_, [this] {
                // The flip alone redraws nothing. The idle tick reaches rebuild, which sees that
                // it differs from builtHistoryExpanded_ and makes the rows again.
                historyExpanded_ = !historyExpanded_;
                // After the click, as the rebuild replaces the toggle being clicked; a member
                // slot, so it goes with the card.
                Glib::signal_idle().connect_once(sigc::mem_fun(*this, &AiWorkingCard::tick));
            });
        footer_.pack_end(*history_, Gtk::PACK_SHRINK);
    } else {
        history_.reset();
    }
    const bool hasFooter = model_.status || model_.currentStep || !model_.earlierSteps.empty();
    if (hasFooter) {
        footer.push_back(&footer_);
    }
    // With the history closed the earlier steps are left out of the rows altogether, while the
    // toggle in the footer still gives access to them.
    steps_.setContent(historyExpanded_ ? model_.earlierSteps : std::vector<AiActivityLineView>{},
                      footer);
    footer_.show_all();
    if (model_.status) {
        statusLine_.update(*model_.status, model_.elapsedSeconds, inputs_.festive, now);
    }
}

void AiWorkingCard::showThinking() {
    // The trimmed copy only decides whether there is anything to show, so text of nothing but
    // whitespace hides both toggle and box. The label gets the text untrimmed.
    const std::string thinking(text::trim(inputs_.thinkingText));
    reasoningToggle_.set_visible(!thinking.empty());
    reasoningToggle_.setExpanded(inputs_.reasoningExpanded);
    thinkingReveal_.set_visible(!thinking.empty());
    thinkingReveal_.reveal(!thinking.empty() && inputs_.reasoningExpanded);
    thinking_.setText(inputs_.thinkingText);
    // Ticks and unrelated updates arrive with the same text and stop here, so they do not move the
    // scroll position.
    if (inputs_.thinkingText == shownThinking_) {
        return;
    }
    // While the reasoning streams its newest words stay in view, after the layout they cause.
    shownThinking_ = inputs_.thinkingText;
    // New text re-arms following unless the reader is away. The jump below uses the bounds known
    // now; when layout then raises the upper bound, the adjustment's changed handler jumps again.
    if (!readerAway_) {
        followThinking_ = true;
        thinkingToEnd();
    }
}

void AiWorkingCard::thinkingToEnd() {
    const auto adjustment = thinkingScroll_.get_vadjustment();
    // set_value emits value_changed before it returns, so the flag has to be up around it or the
    // jump would be taken for the reader's own scroll.
    jumping_ = true;
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    jumping_ = false;
}

AiReviewReflectingLine::AiReviewReflectingLine(bool memory, bool skills, std::int64_t messageId,
                                               AiChatFestiveFacts festive,
                                               std::function<DateTime()> clock)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0),
      memory_(memory),
      skills_(skills),
      messageId_(messageId),
      festive_(std::move(festive)),
      clock_(std::move(clock)) {
    get_style_context()->add_class("kv-chat-reflecting");
    text_ = AiStatusWording::reflecting(0, festive_.wording, memory_, messageId_, skills_,
                                        nowFrom(clock_));
    line_ = std::make_unique<design::PrismRefractLine>(text_, festive_.refractPalette, false);
    line_->setTextSpec(smallLabelSpec());
    line_->get_accessible()->set_name(text_);
    pack_start(*line_, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
    // Each firing moves on by one step, so without other calls to advance tick_ is 3 after about
    // 15 seconds. Returning true keeps the timer going until the destructor disconnects it, which
    // it must, as the lambda holds this.
    timer_ = Glib::signal_timeout().connect_seconds(
        [this] {
            advance();
            return true;
        },
        5);
}

AiReviewReflectingLine::~AiReviewReflectingLine() {
    timer_.disconnect();
}

void AiReviewReflectingLine::advance() {
    ++tick_;
    showTick();
}

// The accessible name is renewed along with the drawn text, so that screen readers do not keep the
// first phrase.
void AiReviewReflectingLine::showTick() {
    text_ = AiStatusWording::reflecting(tick_, festive_.wording, memory_, messageId_, skills_,
                                        nowFrom(clock_));
    line_->setText(text_);
    line_->get_accessible()->set_name(text_);
}

AiReviewNoticeLine::AiReviewNoticeLine(std::string text, std::vector<std::string> details)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2) {
    get_style_context()->add_class("kv-chat-review-notice");
    icon_.set_from_icon_name("document-save-symbolic", Gtk::ICON_SIZE_MENU);
    icon_.set_pixel_size(13);
    text_.set_text(text);
    text_.set_xalign(0);
    text_.set_ellipsize(Pango::ELLIPSIZE_END);
    text_.get_style_context()->add_class("kv-chat-review-text");
    row_.pack_start(icon_, Gtk::PACK_SHRINK);
    row_.pack_start(text_, Gtk::PACK_SHRINK);
    // Without details the row is packed bare: no button to click, no chevron, and nothing to
    // reveal.
    if (details.empty()) {
        pack_start(row_, Gtk::PACK_SHRINK);
        show_all_children();
        return;
    }
    chevron_.set_from_icon_name("pan-end-symbolic", Gtk::ICON_SIZE_MENU);
    chevron_.set_pixel_size(12);
    row_.pack_start(chevron_, Gtk::PACK_SHRINK);
    // The button and the detail labels are managed, so the containers they are packed into own
    // them; row_, details_ and reveal_ remain members of the line.
    auto* tap = Gtk::make_managed<Gtk::Button>();
    tap->set_relief(Gtk::RELIEF_NONE);
    tap->set_halign(Gtk::ALIGN_START);
    tap->get_style_context()->add_class("kv-chat-toggle");
    tap->add(row_);
    tap->signal_clicked().connect([this] { toggle(); });
    pack_start(*tap, Gtk::PACK_SHRINK);
    for (const std::string& line : details) {
        auto* label = Gtk::make_managed<Gtk::Label>(line);
        label->set_xalign(0);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        label->get_style_context()->add_class("kv-chat-review-text");
        details_.pack_start(*label, Gtk::PACK_SHRINK);
    }
    // Lines the details up with the notice text: 13 pixels of icon plus the row's spacing of 6.
    details_.set_margin_start(19);
    reveal_.add(details_);
    reveal_.set_transition_duration(220);
    pack_start(reveal_, Gtk::PACK_SHRINK);
    show_all_children();
}

void AiReviewNoticeLine::toggle() {
    expanded_ = !expanded_;
    chevron_.set_from_icon_name(expanded_ ? "pan-down-symbolic" : "pan-end-symbolic",
                                Gtk::ICON_SIZE_MENU);
    chevron_.set_pixel_size(12);
    reveal_.set_reveal_child(expanded_);
}

// Returns null for a record that does not parse, one without a review, and one whose review is
// only whitespace, so the caller has to check before packing it.
std::unique_ptr<AiReviewNoticeLine> makeSavedReviewNotice(const std::optional<std::string>& json) {
    const auto reasoning = AiMessageReasoning::tryParse(json);
    if (!reasoning || !reasoning->review) {
        return nullptr;
    }
    const std::string review(text::trim(*reasoning->review));
    if (review.empty()) {
        return nullptr;
    }
    return std::make_unique<AiReviewNoticeLine>(review, reasoning->reviewDetails);
}

}  // namespace kestrova::ai
