/*
 * Builds the composer's widgets once in the constructor and afterwards only updates them through
 * refresh(), which turns the controller's state and the field's text into facts and hands these to
 * the model bar, chips, buttons, thinking selector and indicator. Edits run the other way: the
 * field's change handler stores the text in the controller, tells the listeners, then refreshes.
 * Controller, theme and watch notifications go through queueRefresh(), so several of them become
 * one rebuild on the main loop. settingText_ marks text the code puts in the field itself, which
 * must not be treated as typing. Enter and the send button meet in sendOrStop().
 */
#include "features/ai/chat/widgets/ai_chat_composer.h"

#include <gdk/gdkkeysyms.h>

#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <cstdio>

#include "core/async/task.h"
#include "design/widgets/theme_runtime.h"
#include "features/ai/chat/application/ai_chat_session_controller.h"
#include "features/ai/chat/services/ai_token_usage.h"
#include "features/ai/chat/widgets/ai_chat_composer_choosers.h"
#include "features/ai/chat/widgets/ai_chat_composer_style.h"
#include "features/ai/cloud/models/cloud_chat_model.h"
#include "features/festive/widgets/festive_spots.h"

namespace kestrova::ai {

namespace cs = composer_style;

// The fallback refresh() uses when the panel supplies no facts source. Only settings, the
// catalogue, the messages and the pending attachments are read; fields not assigned here keep
// their defaults, so hasUsage stays false and the context sheet then reports zero compactions.
AiChatComposerFacts catalogueComposerFacts(const AiChatSessionController& controller,
                                           const std::string& text) {
    AiChatComposerFacts f;
    const AiChatModelSettings settings = controller.currentSettings();
    const LocalChatModel model = chatModelForId(settings.chatModelId);
    // Each offered model is entered as recommended with its own full context size; no
    // compatibility is worked out here.
    std::vector<LocalModelCompatibilityDecision> decisions;
    for (const auto& entry : offeredLocalChatModels())
        decisions.push_back(
            {entry, LocalModelCompatibilityLevel::recommended, "", entry.contextTokens, true});
    f.choices = chatModelChoices(false, decisions, {}, std::nullopt);
    f.cloud = isCloudChatModelId(settings.chatModelId);
    f.runsOnDevice = f.cloud;
    f.thinking = chatThinkingOptions(settings.chatModelId, false, model);
    f.thinkingLevel = f.thinking.optionFor(settings.thinking).level;
    if (!model.supportsImages)
        f.textOnlyModel = model.displayName;
    f.modelLabel = model.displayName;
    std::vector<LocalAiChatMessage> history;
    // Messages without text are left out of the history that the estimate is given.
    for (const auto& m : controller.messages()) {
        if (!m.content.empty())
            history.push_back({m.role, m.content});
    }
    const auto attachments = controller.pendingAttachments();
    // The budget depends on the unsent text and on whether anything is attached, so it is worked
    // out anew on each call. Its contextTokens goes into both the estimate and the figures, which
    // keeps the two on the same limit.
    const AiRuntimeBudget budget = composerBudget(
        model, 0, nullptr, composerProfile(text, !attachments.empty(), model.supportsThinking));
    const auto estimate = estimateNextMessageUsage(attachments, budget.contextTokens, text, history,
                                                   budget.toolsEnabled, settings);
    f.figures = contextFigures(std::nullopt, budget.contextTokens, estimate.tokens);
    return f;
}

// Several members receive callbacks that capture this, so the composer has to stay at one address
// for its whole life. The order at the end matters: widgets are packed, show_all() runs, refresh()
// settles what is visible, and the outside watch starts last, when there is a complete composer to
// rebuild.
AiChatComposer::AiChatComposer(AiChatViewCallbacks callbacks, AiChatComposerSources sources)
    : callbacks_(std::move(callbacks)),
      sources_(std::move(sources)),
      modelBar_([this](const std::string& id) { chooseModel(id); }),
      // One option until the facts give the model's (options are never empty); hidden till then.
      thinking_(
          AiThinkingOptions{{AiThinkingOption{}}}, AiThinkingLevel::off, true,
          [this](AiThinkingLevel chosen) {
              if (controller_)
                  controller_->setThinking(chosen);
          },
          [this](const AiThinkingOptions& options, AiThinkingLevel level, bool enabled,
                 std::function<void(AiThinkingLevel)> onChanged) {
              return makeThinkingSlider(options, level, enabled, std::move(onChanged));
          }),
      indicator_([this] { openContextSheet(); }),
      usage_(cs::scheme()) {
    root_.get_style_context()->add_class("ai-chat-composer");
    root_.set_margin_start(8);
    root_.set_margin_end(8);
    root_.set_margin_bottom(8);
    root_.pack_start(modelBar_, Gtk::PACK_SHRINK);
    modelBar_.setServerRefresh(sources_.refreshServer);

    pillIcon_.set_from_icon_name("insert-image-symbolic", Gtk::ICON_SIZE_MENU);
    // Widgets marked no_show_all are skipped by the show_all() at the end of the constructor;
    // their visibility belongs to setDropHover() and refresh().
    pillIcon_.set_no_show_all(true);
    pillText_.set_text(kDropThoughtPill);
    // show_all() does not descend into pill_, which is marked no_show_all itself, so the label
    // must be shown here or the pill would open without its text.
    pillText_.show();
    pill_.pack_start(pillIcon_, Gtk::PACK_SHRINK);
    pill_.pack_start(pillText_, Gtk::PACK_SHRINK);
    pill_.set_halign(Gtk::ALIGN_CENTER);
    pill_.set_no_show_all(true);
    root_.pack_start(pill_, Gtk::PACK_SHRINK);

    // Asked for once, at construction. A null result leaves the slot out for good, because nothing
    // packs the list later.
    if (sources_.pendingEdits) {
        if (Gtk::Widget* edits = sources_.pendingEdits())
            root_.pack_start(*edits, Gtk::PACK_SHRINK);
    }
    chips_.set_no_show_all(true);
    root_.pack_start(chips_, Gtk::PACK_SHRINK);

    attach_.set_image_from_icon_name("list-add-symbolic");
    attach_.set_relief(Gtk::RELIEF_NONE);
    attach_.set_valign(Gtk::ALIGN_END);
    attach_.signal_clicked().connect([this] {
        if (callbacks_.addFiles)
            callbacks_.addFiles({});
    });
    // The field sits on the row's card: no fill of its own.
    auto fieldCss = Gtk::CssProvider::create();
    fieldCss->load_from_data("textview, textview text { background-color: transparent; }");
    field_.get_style_context()->add_provider(fieldCss, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    field_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    // Tab moves the keyboard focus on instead of being typed into the message.
    field_.set_accepts_tab(false);
    field_.showEmailCopyButtons();
    field_.set_top_margin(6);
    field_.set_bottom_margin(6);
    field_.set_left_margin(4);
    if (auto accessible = field_.get_accessible())
        accessible->set_name(kMessageHint);
    // Connected ahead of the text view's own handler (the false argument), so onKey() can return
    // true and keep an Enter from also being inserted as a line break.
    field_.signal_key_press_event().connect([this](GdkEventKey* e) { return onKey(e); }, false);
    // enterDown_ falls only when Enter is released, so further presses from a held key are seen as
    // repeats in onKey(). Returning false leaves the event to the text view as well.
    field_.signal_key_release_event().connect(
        [this](GdkEventKey* e) {
            if (e->keyval == GDK_KEY_Return || e->keyval == GDK_KEY_KP_Enter)
                enterDown_ = false;
            return false;
        },
        false);
    field_.get_buffer()->signal_changed().connect([this] {
        // Text set by setController() or refresh() comes from the controller already; writing it
        // back or announcing it from here would treat it as typing.
        if (settingText_)
            return;
        const std::string text = field_.text();
        // The controller must have the text before refresh() runs: refresh() copies the
        // controller's text into the field whenever the two differ, which would undo the
        // keystroke.
        if (controller_)
            controller_->setComposerText(text);
        tellTextChanged(text);
        refresh();
    });
    // One to five lines, then the field scrolls.
    fieldScroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // The scroller grows with its content between the minimum of 30 and the maximum of 110 pixels;
    // beyond that the vertical scrollbar takes over.
    fieldScroll_.set_propagate_natural_height(true);
    fieldScroll_.set_min_content_height(30);
    fieldScroll_.set_max_content_height(110);
    fieldScroll_.add(field_);
    send_.set_relief(Gtk::RELIEF_NONE);
    send_.set_valign(Gtk::ALIGN_END);
    send_.signal_clicked().connect([this] { sendOrStop(); });
    fieldRow_.get_style_context()->add_class("kv-card");
    fieldRow_.pack_start(attach_, Gtk::PACK_SHRINK);
    // GTK 3's text view has no placeholder: a dim label over it while the field is empty.
    hint_.set_text(kMessageHint);
    hint_.get_style_context()->add_class("dim-label");
    hint_.set_halign(Gtk::ALIGN_START);
    hint_.set_valign(Gtk::ALIGN_CENTER);
    hint_.set_margin_start(6);
    fieldOverlay_.add(fieldScroll_);
    fieldOverlay_.add_overlay(hint_);
    // Without pass-through the label would catch clicks meant for the field beneath it.
    fieldOverlay_.set_overlay_pass_through(hint_, true);
    fieldRow_.pack_start(fieldOverlay_, Gtk::PACK_EXPAND_WIDGET);
    fieldRow_.pack_start(send_, Gtk::PACK_SHRINK);
    root_.pack_start(fieldRow_, Gtk::PACK_SHRINK);

    thinking_.set_no_show_all(true);
    controls_.pack_start(thinking_, Gtk::PACK_SHRINK);
    controls_.pack_start(indicator_, Gtk::PACK_SHRINK);
    controls_.pack_start(usage_, Gtk::PACK_SHRINK);
    usage_.signal_clicked().connect([this] {
        if (sources_.openCloudUsage)
            sources_.openCloudUsage();
    });
    controls_.set_margin_top(6);
    root_.pack_start(controls_, Gtk::PACK_SHRINK);
    festive::registerBatPerch(fieldRow_, festive::BatPerchKind::peekAbove);
    // The provider is created and attached once; styleDropHover() only reloads its content, so it
    // has to exist before the first call below.
    dropCss_ = Gtk::CssProvider::create();
    root_.get_style_context()->add_provider(dropCss_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    styleDropHover();
    // The stylesheet holds the theme's colours as literal values, so a theme change has to write
    // it again. The controls follow in the queued refresh.
    themeChanged_ = design::ThemeRuntime::instance().signalChanged().connect([this] {
        styleDropHover();
        queueRefresh();
    });
    root_.show_all();
    refresh();
    // The returned handle is kept in watching_, since the watch lasts only as long as it is held.
    if (sources_.watch)
        watching_ = sources_.watch([this] { queueRefresh(); });
}

// Writes the drop styles with the current theme's primary colour. The resting rule already has a
// one pixel transparent border, so hovering changes a colour and does not shift the layout.
void AiChatComposer::styleDropHover() {
    const auto& s = cs::scheme();
    const auto tint = design::toRgba(s.primary);
    char css[320];
    // The tint's channels run from 0 to 1 and are cut to whole numbers: 0.5 * 255 = 127.5 becomes
    // 127. snprintf truncates whatever exceeds the 320 bytes, so longer rules need a larger
    // buffer.
    std::snprintf(css, sizeof css,
                  ".ai-chat-composer { border-top: 1px solid transparent; transition: all 140ms "
                  "cubic-bezier(0.215, 0.61, 0.355, 1); }\n"
                  ".ai-chat-composer-drop { border-top-color: %s; background-color: "
                  "rgba(%d,%d,%d,0.08); }",
                  cs::hex(s.primary).c_str(), static_cast<int>(tint.r * 255),
                  static_cast<int>(tint.g * 255), static_cast<int>(tint.b * 255));
    dropCss_->load_from_data(css);
}

// For none, the pill keeps its last text and icon and is merely hidden; the next hover sets both
// before showing it.
void AiChatComposer::setDropHover(AiChatDropHint hint) {
    const bool hover = hint != AiChatDropHint::none;
    if (hover) {
        const bool images = hint == AiChatDropHint::images;
        pillText_.set_text(images ? kDropImagesPill : kDropThoughtPill);
        pillIcon_.set_visible(images);
    }
    pill_.set_visible(hover);
    auto style = root_.get_style_context();
    if (hover)
        style->add_class("ai-chat-composer-drop");
    else
        style->remove_class("ai-chat-composer-drop");
}

// Everything that could still call into this object is cut off first: the watch, the queued
// rebuild, the theme signal and, through alive_, a model choice still waiting. The controller is
// shared and may live on, so its listener, which captures this, has to be removed too.
AiChatComposer::~AiChatComposer() {
    watching_.reset();
    refreshIdle_.disconnect();
    themeChanged_.disconnect();
    alive_.dispose();
    if (controller_ && listener_)
        controller_->removeListener(listener_);
}

// Moves the composer to another conversation, or to none when given null, which empties the field.
// The old listener is removed while controller_ still points to its owner; after the move its id
// would be meaningless.
void AiChatComposer::setController(std::shared_ptr<AiChatSessionController> controller) {
    if (controller_ && listener_)
        controller_->removeListener(listener_);
    // Zero stands for no listener, which the checks here and in the destructor rely on.
    listener_ = 0;
    controller_ = std::move(controller);
    settingText_ = true;
    field_.setText(controller_ ? controller_->composerText() : "");
    settingText_ = false;
    if (controller_)
        listener_ = controller_->addListener([this] { queueRefresh(); });
    refresh();
}

void AiChatComposer::tellTextChanged(const std::string& text) {
    if (callbacks_.messageTextChanged)
        callbacks_.messageTextChanged(text);
    if (sources_.textChanged)
        sources_.textChanged(text);
}

// Folds bursts together: of three changes in a row, the first connects the idle handler and the
// other two find it connected and return. Returning false ends the handler after one run, so the
// next change can queue again.
void AiChatComposer::queueRefresh() {
    if (refreshIdle_.connected())
        return;
    refreshIdle_ = Glib::signal_idle().connect([this] {
        refresh();
        return false;
    });
}

std::vector<std::string> AiChatComposer::chipLabels() const {
    std::vector<std::string> out;
    for (auto* chip : const_cast<Gtk::Box&>(chips_).get_children()) {
        if (auto* button = dynamic_cast<Gtk::Button*>(chip))
            out.push_back(button->get_label());
    }
    return out;
}

void AiChatComposer::refresh() {
    // Every edit of the field reaches the session at once, so a difference is a change made
    // there (a sent message cleared): the field shows it.
    if (controller_ && !settingText_ && controller_->composerText() != field_.text()) {
        // The flag keeps the change handler quiet, which would otherwise start a nested refresh().
        // The listeners still need the new text, so they are told explicitly afterwards.
        settingText_ = true;
        field_.setText(controller_->composerText());
        settingText_ = false;
        tellTextChanged(controller_->composerText());
    }
    const std::string text = field_.text();
    AiComposerFacts state;
    state.text = text;
    std::vector<AiIngestedAttachment> attachments;
    if (controller_) {
        // Kept in a member because openContextSheet() reads the same facts later, between
        // refreshes.
        facts_ = sources_.facts ? sources_.facts(*controller_, text)
                                : catalogueComposerFacts(*controller_, text);
        attachments = controller_->pendingAttachments();
        // A message being sent counts as a running reply, so the buttons change before the first
        // output arrives.
        state.replyRuns = controller_->isGenerating() || controller_->isSending();
    } else {
        facts_ = {};
    }
    state.attachmentCount = static_cast<int>(attachments.size());
    hint_.set_visible(text.empty());
    state.textOnlyModel = facts_.textOnlyModel;

    AiChatModelBarInputs bar;
    bar.choices = facts_.choices;
    bar.selectedId = controller_ ? controller_->currentSettings().chatModelId : "";
    bar.runsOnDevice = facts_.runsOnDevice;
    bar.verification = facts_.verification;
    bar.creditsUsed = facts_.creditsUsed;
    bar.serverLabel = facts_.serverLabel;
    bar.serverMessage = facts_.serverMessage;
    modelBar_.setInputs(std::move(bar));

    rebuildChips(attachments);

    const auto attach = attachButtonState(state);
    attach_.set_tooltip_text(attach.tooltip);
    attach_.set_sensitive(attach.enabled && controller_ != nullptr);

    // Stored, since sendOrStop() decides by the mode the button last showed.
    sendState_ = sendButtonState(state);
    send_.set_tooltip_text(sendState_.tooltip);
    send_.set_sensitive(sendState_.enabled && controller_ != nullptr);
    if (sendState_.mode == AiSendButtonMode::transcribing) {
        spinner_.start();
        send_.set_image(spinner_);
    } else {
        send_.set_image_from_icon_name(sendState_.icon);
    }
    if (auto accessible = send_.get_accessible())
        accessible->set_name(sendState_.tooltip);

    rebuildThinking(facts_);
    indicator_.setFigures(facts_.figures);
    usage_.update(facts_.cloudAvailable, facts_.creditSnapshot);
}

// Replaces all chips on each refresh. The buttons are managed, so removing one from the box
// destroys it, and no pointer to a chip may be kept across refreshes.
void AiChatComposer::rebuildChips(const std::vector<AiIngestedAttachment>& attachments) {
    for (auto* child : chips_.get_children())
        chips_.remove(*child);
    for (const auto& attachment : attachments) {
        auto* chip = Gtk::make_managed<Gtk::Button>(attachmentChipLabel(attachment));
        chip->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_MENU);
        chip->set_image_position(Gtk::POS_RIGHT);
        chip->set_always_show_image(true);
        chip->set_tooltip_text("Remove");
        // Copied for the handler, because the attachment belongs to a list that is gone once
        // refresh() returns.
        const std::string id = attachment.id;
        // When the controller reports the removal, queueRefresh() puts the rebuild on the idle
        // loop, so the button is not destroyed inside its own click.
        chip->signal_clicked().connect([this, id] {
            if (controller_)
                controller_->removePendingAttachment(id);
        });
        // chips_ is marked no_show_all, so each new button has to be shown by itself.
        chip->show();
        chips_.pack_start(*chip, Gtk::PACK_SHRINK);
    }
    chips_.set_visible(!attachments.empty());
}

// With fewer than two options there is nothing to choose, and the selector is hidden with its old
// inputs left in place. While a message is being sent or answered it stays visible but disabled.
void AiChatComposer::rebuildThinking(const AiChatComposerFacts& facts) {
    const bool show = facts.thinking.options.size() >= 2;
    thinking_.set_visible(show);
    if (!show) {
        return;
    }
    const bool enabled =
        !(controller_ && (controller_->isGenerating() || controller_->isSending()));
    thinking_.setInputs(facts.thinking, facts.thinking.optionFor(facts.thinkingLevel).level,
                        enabled);
}

std::unique_ptr<Gtk::Widget> AiChatComposer::makeThinkingSlider(
    const AiThinkingOptions& options, AiThinkingLevel level, bool enabled,
    std::function<void(AiThinkingLevel)> onChanged) {
    // Made each time the panel opens, so its tier colours follow the theme.
    auto slider = makeAiThinkingSlider(options, level, enabled, std::move(onChanged));
    slider->set_size_request(240, -1);
    slider->set_margin_start(12);
    slider->set_margin_end(12);
    slider->set_margin_top(10);
    slider->set_margin_bottom(10);
    // Only a borrowed pointer: ownership of the slider goes to the caller with the return value.
    thinkingSlider_ = dynamic_cast<AiThinkingSlider*>(slider.get());
    return slider;
}

// Decides what Enter does; other keys pass through. With a modifier it inserts a new line, in the
// wide layout it sends, and in the narrow layout it sends unless the panel is docked, where the
// text view inserts its own line break.
bool AiChatComposer::onKey(GdkEventKey* event) {
    if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter)
        return false;
    const bool repeat = enterDown_;
    enterDown_ = true;
    // Caps Lock and Num Lock are not in the mask, so a plain Enter still sends while they are on.
    const guint modifiers = GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_META_MASK |
                            GDK_SUPER_MASK | GDK_HYPER_MASK | GDK_MOD4_MASK;
    if (event->state & modifiers) {
        // Every modified Enter is a new line, whatever the text view binds to it.
        field_.get_buffer()->insert_at_cursor("\n");
        return true;
    }
    // Without a wideLayout callback the layout counts as narrow.
    const bool wide = callbacks_.wideLayout && callbacks_.wideLayout();
    if (!wide) {
        // The field's own action: a new line while docked, else submitting sends.
        if (sources_.docked && sources_.docked())
            return false;
        // A held Enter must act once: sendOrStop() both sends and stops, so a repeat could stop
        // the reply that the first press had just started. The repeat is still consumed, or it
        // would add a line break.
        if (!repeat)
            sendOrStop();
        return true;
    }
    if (repeat)
        return true;
    sendOrStop();
    return true;
}

void AiChatComposer::sendOrStop() {
    if (!controller_)
        return;
    // Asks the controller directly and not sendState_, which may lag behind until a queued refresh
    // has run. Stopping comes first, so text typed during a reply is not sent by this press.
    if (controller_->isGenerating() || controller_->isSending()) {
        if (callbacks_.stop)
            callbacks_.stop();
        return;
    }
    if (sendState_.mode == AiSendButtonMode::dictate) {
        if (callbacks_.toast)
            callbacks_.toast(kVoiceUnsupportedMessage, false);
        return;
    }
    // In the remaining modes, such as transcribing, the press does nothing.
    if (sendState_.mode != AiSendButtonMode::send || !callbacks_.send)
        return;
    // The field keeps the text until the send has passed its checks: the session then drops
    // its unsent text and refresh() follows. A send refused on the way (the cloud notice put
    // off) leaves the message where the user typed it.
    callbacks_.send(field_.text());
    refresh();
}

// The panel's own handler replaces everything below it. Otherwise the choice goes to the
// controller, except for cloud models marked debugOnly, which are ignored on this path.
void AiChatComposer::chooseModel(const std::string& id) {
    if (sources_.selectModel) {
        sources_.selectModel(id);
        return;
    }
    if (!controller_)
        return;
    const CloudChatModel* cloud = cloudChatModelForId(id);
    if (cloud && cloud->debugOnly)
        return;
    auto controller = controller_;
    auto token = alive_.token();
    // The lambda captures nothing and takes its values as parameters: a coroutine keeps its
    // parameters in its own frame, while captures would vanish with the temporary lambda at the
    // first suspension.
    spawn(
        [](std::shared_ptr<AiChatSessionController> c, std::string modelId,
           LifetimeToken alive) -> Task<void> {
            auto loaded = c->defaultSettingsLoaded();
            co_await std::move(loaded);
            // The composer may be destroyed or the controller disposed during the wait, so both
            // are checked before the model is set.
            if (!alive || c->isDisposed())
                co_return;
            auto setting = c->setChatModel(modelId);
            co_await std::move(setting);
        }(controller, id, token),
        "composer model choice");
}

// Closes a sheet that is still open and builds a new one. Its figures are a copy of the last
// refresh's facts_; refresh() does not update an open sheet.
void AiChatComposer::openContextSheet() {
    sheetWindow_.reset();
    sheet_ = nullptr;
    AiContextSheetInputs inputs;
    inputs.subtitle = contextSheetSubtitle(facts_.modelLabel, facts_.cloud);
    inputs.figures = facts_.figures;
    inputs.sourceLine = contextSourceLine(
        facts_.hasUsage, controller_ && (controller_->isGenerating() || controller_->isSending()));
    inputs.compactions = facts_.hasUsage ? facts_.compactions : 0;
    sheet_ = Gtk::make_managed<AiContextUsageSheet>(inputs, [this] {
        if (sheetWindow_)
            sheetWindow_->close();
    });
    // When the window closes, both pointers are cleared, so contextSheet() and
    // contextSheetWindow() return null until the next opening.
    sheetWindow_ = std::make_unique<AiBottomSheet>(root_, *sheet_, [this] {
        sheet_ = nullptr;
        sheetWindow_.reset();
    });
}

std::unique_ptr<AiChatControllerView> makeAiChatComposer(const AiChatViewCallbacks& callbacks,
                                                         AiChatComposerSources sources) {
    return std::make_unique<AiChatComposer>(callbacks, std::move(sources));
}

}  // namespace kestrova::ai
