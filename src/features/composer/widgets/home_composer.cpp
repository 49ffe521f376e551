/*
 * Builds the capture column of the home view, a text bar with toggles and sliding panels above it,
 * and keeps it in step with a capture session and a media controller. Input takes one path: a
 * click or keystroke calls session_ or media_, their listeners call render(), and render() writes
 * their state back into the widgets. rendering_ marks that write-back, so text events it sets off
 * are not taken for typing. The date and reminder dialogs run as coroutines started with spawn(),
 * which check a flag tied to the composer's life after each wait. media_ must exist before
 * build(), because build() ends in a render().
 */
#include "features/composer/widgets/home_composer.h"

#include <gdkmm/pixbufloader.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/image.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include "core/text/whitespace.h"
#include "design/chrome/pointer_modality.h"
#include "design/widgets/dialog_response.h"
#include "features/composer/logic/composer_rules.h"
#include "features/composer/widgets/capture_pickers.h"
#include "features/festive/widgets/festive_spots.h"
#include "features/notifications/services/notification_permission_prompt.h"
#include "features/notifications/widgets/notification_permission_dialog.h"
#include "features/notifications/widgets/reminder_sheet_window.h"

namespace kestrova::composer {

namespace {

constexpr const char* kComposerCss = R"(
.composer-bar-content { padding: 8px 0 8px 18px; min-height: 40px; }
.composer-bar.compact .composer-bar-content, .composer-bar.ink .composer-bar-content {
  padding-left: 14px; }
.composer-field, .composer-field text { background-color: transparent; }
.composer-talk { border-radius: 14px; min-width: 40px; min-height: 40px; padding: 0;
  background-color: alpha(currentColor, 0.07); }
.composer-talk.active, .composer-talk.active image { background-color: #9B4658; color: white; }
.composer-card.voice.recording image { color: #9B4658; }
.composer-toggle { border-radius: 14px; min-width: 26px; min-height: 26px; padding: 0;
  border: 1px solid transparent; transition: all 140ms ease-out; }
.composer-toggle image { transition: all 140ms ease-out; }
.composer-toggle.active { background-color: alpha(@theme_selected_bg_color, 0.18);
  border: 1px solid alpha(@theme_selected_bg_color, 0.5); }
.composer-toggle.image.active { background-color: alpha(#3E6D90, 0.18);
  border-color: alpha(#3E6D90, 0.5); color: #3E6D90; }
.composer-toggle.reminder.active { background-color: alpha(#FFC107, 0.18);
  border-color: alpha(#FFC107, 0.5); }
.composer-hotbar { border-radius: 20px; border: 1px solid alpha(currentColor, 0.12);
  padding: 3px 8px; box-shadow: 0 6px 10px alpha(black, 0.08);
  background-image: linear-gradient(to bottom, @theme_base_color, alpha(@theme_base_color, 0.9)); }
.composer-hotbar.touch { border-radius: 30px; padding: 2px 4px; }
.composer-hotbar.touch .composer-toggle { min-height: 52px; border-radius: 26px;
  background: none; border: none; box-shadow: none; }
.composer-hotbar.touch .composer-toggle image { min-width: 44px; min-height: 44px;
  border-radius: 22px; border: 1px solid transparent; }
.composer-hotbar.touch .composer-toggle.active image {
  background-color: alpha(@theme_selected_bg_color, 0.18);
  border-color: alpha(@theme_selected_bg_color, 0.5); }
.composer-hotbar.touch .composer-toggle.image.active image {
  background-color: alpha(#3E6D90, 0.18); border-color: alpha(#3E6D90, 0.5); }
.composer-hotbar.touch .composer-toggle.reminder.active image {
  background-color: alpha(#FFC107, 0.18); border-color: alpha(#FFC107, 0.5); }
.composer-card { border-radius: 8px; padding: 12px 14px; background-color: alpha(white, 0.96); }
.composer-card.image { border: 1px solid alpha(#3E6D90, 0.36); }
.composer-card.voice { border: 1px solid alpha(#9B4658, 0.4); }
.composer-card.voice.recording { border-color: alpha(#9B4658, 0.75);
  background-color: mix(white, #9B4658, 0.22); }
.composer-card.reminder { border: 1px solid alpha(#FFC107, 0.6); }
.composer-reminder-context { border-radius: 14px; border: 1px solid #FFC107;
  padding: 8px 12px; background-color: @theme_base_color; }
.composer-reminder-icon { color: #FFC107; }
.composer-bold { font-weight: bold; }
)";

constexpr int kToggleIcon = 16;

// The toggle's icon at the size of the pointer last used (16, or 22 after a touch).
void setToggleIcon(Gtk::Button& button, const std::string& icon, int size) {
    // A new managed image is made on each call and owned by the button, which lets go of the one
    // it replaces. The pixel size overrides the toolbar size named just before it.
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_SMALL_TOOLBAR);
    image->set_pixel_size(size);
    button.set_image(*image);
    // Without this, the desktop's setting for images in buttons could hide the icon, and these
    // buttons have no label to fall back on.
    button.set_always_show_image(true);
}
constexpr int kTouchToggleIcon = 22;

// Gives a toggle its fixed traits; the icon set here is only a first one. It is not entered in
// shownIcons_, so the first showToggleIcon() for the button replaces it at the current pointer
// size. A null accentClass leaves the active state in the theme's selection colour.
void toggleButton(Gtk::Button& button, const char* icon, const char* tooltip, const char* name,
                  const char* accentClass) {
    setToggleIcon(button, icon, kToggleIcon);
    button.set_tooltip_text(tooltip);
    button.set_name(name);
    button.set_relief(Gtk::RELIEF_NONE);
    button.get_style_context()->add_class("composer-toggle");
    if (accentClass != nullptr)
        button.get_style_context()->add_class(accentClass);
}

void setActive(Gtk::Button& button, bool active) {
    auto style = button.get_style_context();
    if (active)
        style->add_class("active");
    else
        style->remove_class("active");
}

void slideDown(Gtk::Revealer& revealer, int duration) {
    revealer.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
    revealer.set_transition_duration(static_cast<guint>(duration));
    // Slots start closed; render() is what opens them.
    revealer.set_reveal_child(false);
}

// The gap is a margin on the child, inside the revealer, so it slides away with the child and a
// closed slot leaves no empty strip. The hotbar's 6 px, for instance, exist only while it is
// revealed.
void slot(Gtk::Revealer& revealer, Gtk::Widget& child, int duration, int gapBelow) {
    slideDown(revealer, duration);
    child.set_margin_bottom(gapBelow);
    revealer.add(child);
}

// A card of a slot under the bar, with the gap below it.
template <typename Card>
std::unique_ptr<Card> belowBar(std::unique_ptr<Card> card) {
    card->set_margin_bottom(8);
    return card;
}

// Gives the pixel size of an encoded image, or nullopt when the bytes can't be decoded. The image
// is decoded in full, so a size also means that the data could be loaded.
std::optional<ImageSize> decodeSize(const std::vector<std::uint8_t>& bytes) {
    try {
        auto loader = Gdk::PixbufLoader::create();
        loader->write(bytes.data(), bytes.size());
        // Closing tells the loader that no more data follows, and it throws for a file that is cut
        // short. The pixbuf is read only after that.
        loader->close();
        auto pixbuf = loader->get_pixbuf();
        if (pixbuf && pixbuf->get_width() > 0 && pixbuf->get_height() > 0)
            return ImageSize{pixbuf->get_width(), pixbuf->get_height()};
    } catch (const Glib::Error&) {
    }
    return std::nullopt;
}

}  // namespace

namespace {

// A gone composer asks nothing: the question counts as closed.
Task<std::optional<bool>> notAsked() {
    // A coroutine rather than a plain value, so that both branches of the choice in view.ask have
    // the same Task type.
    co_return std::nullopt;
}

}  // namespace

// The four cards are given as factories that run when a card is first asked for, so an unused
// panel costs nothing. Their callbacks reach media_ through this at the time of the click; at this
// point in the constructor media_ is not set yet. The session is held by reference and has to
// outlive the composer, whose destructor still calls it.
HomeComposer::HomeComposer(home::HomeCaptureSession& session, HomeComposerOptions options)
    : home::CaptureComposerView(Gtk::ORIENTATION_VERTICAL, 0),
      session_(session),
      options_(std::move(options)),
      suggestion_(
          suggestionSlot_,
          [this] {
              return belowBar(std::make_unique<ReminderSuggestionCard>(SuggestionCardActions{
                  .use = [this] { session_.acceptReminderSuggestion(); },
                  .edit = [this] { editSuggestion(); },
                  .discard = [this] { session_.discardReminderSuggestion(); }}));
          }),
      reminderContext_(
          contextSlot_,
          [this] {
              auto field = std::make_unique<ReminderContextField>(
                  [this](std::string text) {
                      // render() sets this field's text too. Without the check, that write would
                      // come back as an edit and change the session in the middle of a render.
                      if (!rendering_)
                          session_.setReminderContext(std::move(text));
                  },
                  [this] { bar_.focusField(); });
              return belowBar(std::move(field));
          },
          [this](ReminderContextField& field) { field.setText(session_.reminderContext()); }),
      imageCard_(imageSlot_,
                 [this] {
                     return belowBar(std::make_unique<PendingImageCard>(
                         [this] { media_->discardPendingImage(); }, [this] { submitCurrent(); }));
                 }),
      voicePanel_(voiceSlot_,
                  [this] {
                      return belowBar(std::make_unique<VoicePanel>(
                          [this] { media_->discardPendingVoice(); }, [this] { submitCurrent(); }));
                  }),
      bar_([this](std::string text) { spawn(session_.submit(std::move(text)), "quick capture"); },
           [this] { spawn(media_->toggleVoiceRecording(), "voice recording"); }) {
    set_name("home-composer");
    css_ = Gtk::CssProvider::create();
    css_->load_from_data(kComposerCss);
    // The provider applies to the whole screen, not just to this widget, hence the "composer-"
    // prefix on the class names. The destructor removes it again.
    Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css_,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The ports are moved out, so options_.media must not be read after this. A picker or size
    // reader supplied by the caller is kept and the built-in one fills a gap, while focusField is
    // set to this bar whatever the caller gave.
    ComposerMediaPorts media = std::move(options_.media);
    if (!media.pickImage)
        media.pickImage = [this] { return chooseImage(); };
    if (!media.imageSize)
        media.imageSize = decodeSize;
    media.focusField = [this] { bar_.focusField(); };
    media_ = std::make_unique<ComposerMediaController>(session_, std::move(media));
    media_->setListener([this] { render(); });
    session_.setListener([this] { render(); });
    if (options_.notificationPrompt) {
        // The prompt can still be waiting for an answer when the composer is destroyed. Its
        // callbacks therefore share ownership of the flag, which outlives the composer, and read
        // it before touching this. Once it is false, asking yields nullopt, messages are dropped
        // and mounted reports false.
        session_.setAfterFirstReminder(
            [this, alive = alive_, prompt = options_.notificationPrompt]() -> Task<void> {
                notifications::PermissionPromptView view;
                view.ask = [this, alive]() -> Task<std::optional<bool>> {
                    return *alive ? notifications::askNotificationPermission(
                                        dynamic_cast<Gtk::Window*>(get_toplevel()))
                                  : notAsked();
                };
                view.message = [this, alive](const std::string& text, bool error) {
                    if (*alive)
                        session_.showMessage(text, error);
                };
                view.mounted = [alive] { return *alive; };
                return notifications::promptAfterFirstReminder(prompt, std::move(view));
            });
    }
    build();
    render();
}

// The flag goes down first, so a prompt still under way sees it. The detection timer and the
// listeners hold a bare this, so they are detached before the members go. media_ loses its
// listener before it is reset, so nothing it does while closing can call render() on a composer
// that is being taken apart.
HomeComposer::~HomeComposer() {
    *alive_ = false;
    design::PointerModality::instance().removeListener(modalityListener_);
    detection_.cancel();
    session_.setListener({});
    if (options_.notificationPrompt)
        session_.setAfterFirstReminder({});
    media_->setListener({});
    media_.reset();
    Gtk::StyleContext::remove_provider_for_screen(Gdk::Screen::get_default(), css_);
}

// Puts the widgets together once. Signals of the bar are connected after the rows are packed, and
// setEmbedded() comes last because it both corrects the visibility and does the first render.
void HomeComposer::build() {
    set_margin_start(12);
    set_margin_end(12);
    set_margin_top(8);
    set_margin_bottom(12);

    slideDown(suggestionSlot_, 160);

    hotbar_.set_name("composer-hotbar");
    hotbar_.get_style_context()->add_class("composer-hotbar");
    hotbar_.set_halign(Gtk::ALIGN_CENTER);
    toggleButton(attach_, "image-x-generic-symbolic", "Attach image", "composer-attach-image",
                 "image");
    toggleButton(task_, "checkbox-symbolic", "Task", "composer-task", nullptr);
    toggleButton(reminder_, "alarm-symbolic", "Reminder", "composer-reminder", "reminder");
    toggleButton(due_, "emoji-flags-symbolic", "Due date", "composer-due", nullptr);
    toggleButton(event_, "x-office-calendar-symbolic", "Event", "composer-event", nullptr);
    attach_.signal_clicked().connect([this] { spawn(media_->pickImage(), "attach image"); });
    task_.signal_clicked().connect([this] { session_.toggleTask(); });
    reminder_.signal_clicked().connect([this] { toggleReminder(); });
    due_.signal_clicked().connect([this] { toggleDue(); });
    event_.signal_clicked().connect([this] { toggleEvent(); });
    for (auto* b : {&attach_, &task_, &reminder_, &due_, &event_})
        hotbar_.pack_start(*b, Gtk::PACK_SHRINK);
    // Passing the hotbar through slot() must happen only once: the revealer takes a single child.
    slot(hotbarSlot_, hotbar_, 160, 6);
    // The toggles follow the pointer last used: finger-sized after a touch, at once.
    applyPointerSize(design::PointerModality::instance().isTouch());
    // The change is applied from an idle call, not inside the notification. track_obj ties that
    // call to this widget, so one still queued when the composer goes is dropped. The size has to
    // be set before render(), which then finds that the remembered icon size differs, say 16
    // against 22, and rebuilds the icons.
    modalityListener_ = design::PointerModality::instance().addListener([this](bool touch) {
        Glib::signal_idle().connect_once(sigc::track_obj(
            [this, touch] {
                applyPointerSize(touch);
                render();  // the icons at their new size
            },
            *this));
    });

    slideDown(contextSlot_, 160);
    // The field is made when first needed; its width holds the composer's from the start (a
    // narrow note list may give it less).
    contextSlot_.holdWidth(ReminderContextField::kMinWidth, ReminderContextField::kWidth);

    slideDown(imageSlot_, 180);
    slideDown(voiceSlot_, 180);

    draftCard_.set_name("composer-failed-draft");
    draftCard_.get_style_context()->add_class("composer-card");
    draftLabel_.set_xalign(0);
    draftLabel_.set_ellipsize(Pango::ELLIPSIZE_END);
    draftRestore_.set_label("Restore");
    draftRestore_.set_name("composer-failed-draft-restore");
    draftRestore_.signal_clicked().connect([this] { restoreFailedDraft(); });
    draftCard_.pack_start(draftLabel_, Gtk::PACK_EXPAND_WIDGET);
    draftCard_.pack_start(draftRestore_, Gtk::PACK_SHRINK);
    slot(draftSlot_, draftCard_, 160, 8);

    // The chrome's transparent button, 56 square with the transparent button's own colours.
    newFolder_.set_name("composer-new-folder-button");
    newFolder_.set_valign(Gtk::ALIGN_END);
    newFolder_.setSize(56);
    // The callback is looked up at each press; without one, the press does nothing.
    newFolder_.setOnPressed([this] {
        if (options_.newFolder)
            options_.newFolder();
    });
    barRow_.set_valign(Gtk::ALIGN_END);
    barRow_.pack_start(newFolder_, Gtk::PACK_SHRINK);
    barRow_.pack_start(bar_, Gtk::PACK_EXPAND_WIDGET);
    // The festive companions' places: the bat peeks above the bar, the cat naps on the column.
    festive::registerBatPerch(bar_, festive::BatPerchKind::peekAbove);
    festive::registerCatSpot(*this);

    // The first one packed is the topmost. The bar row comes last, so the panels open above it and
    // the bar keeps its place at the bottom.
    for (auto* w :
         std::initializer_list<Gtk::Widget*>{&draftSlot_, &suggestionSlot_, &hotbarSlot_,
                                             &contextSlot_, &imageSlot_, &voiceSlot_, &barRow_})
        pack_start(*w, Gtk::PACK_SHRINK);

    bar_.signalTextChanged().connect([this](std::string text) { onTextChanged(std::move(text)); });
    bar_.signalFocusChanged().connect([this](bool focused) { session_.setFocused(focused); });
    signal_size_allocate().connect(
        [this](Gtk::Allocation& a) { reportSearchWidth(a.get_width()); });
    // show_all() also shows the new-folder button, so setEmbedded() has to follow it to hide the
    // button again when the composer is not embedded.
    show_all();
    setEmbedded(options_.embedded);
}

// Switches between the two placements: margins of 12, 12, 8 and 12 with the folder button, or 16,
// 16, 10 and 16 without it. The render is needed because whether the bar is compact depends on the
// embedded flag.
void HomeComposer::setEmbedded(bool embedded) {
    options_.embedded = embedded;
    newFolder_.set_visible(embedded);
    if (embedded) {
        set_margin_start(12);
        set_margin_end(12);
        set_margin_top(8);
        set_margin_bottom(12);
    } else {
        set_margin_start(16);
        set_margin_end(16);
        set_margin_top(10);
        set_margin_bottom(16);
    }
    render();
}

// Runs on every size allocation, so it must be cheap and must stop repeats. Nothing is reported
// when the composer is not embedded or nobody listens.
void HomeComposer::reportSearchWidth(int width) {
    if (!options_.embedded || !options_.onSearchWidthChanged)
        return;
    const double next = composerSearchWidth(width);
    if (!searchWidthChanged(lastSearchWidth_, next))
        return;
    // Stored before the call is queued: further allocations at the same width are then measured
    // against it and queue nothing more. The callback itself waits for idle, outside the
    // allocation, where a listener may ask for a new layout.
    lastSearchWidth_ = next;
    const std::weak_ptr<bool> alive = alive_;
    Glib::signal_idle().connect_once([this, alive, next] {
        if (!alive.expired() && options_.onSearchWidthChanged)
            options_.onSearchWidthChanged(next);
    });
}

// Writes the whole state into the widgets and can be called at any time after media_ is made. A
// call that arrives while one is running is dropped, not queued, so nothing in here should change
// the session or the media: that change would not be drawn until the next notification.
void HomeComposer::render() {
    if (rendering_)
        return;
    rendering_ = true;
    const auto& layout = session_.layout();
    const auto& m = *media_;
    const bool voicePending = m.pendingVoice().has_value();
    const bool imagePending = m.pendingImage().has_value();

    // The text goes in first, because talkShown below is worked out from what the bar then holds.
    bar_.setText(session_.text());
    NewThoughtBarState barState;
    barState.hint = newThoughtHint(voicePending, imagePending);
    barState.talkShown = talkSlotShown(bar_.text(), m.voiceBusy(), m.recording(), voicePending);
    barState.talkActive = m.recording() || voicePending;
    barState.talkBusy = m.voiceBusy();
    barState.compact = composerIsCompact(options_.embedded, get_allocated_width());
    bar_.apply(barState);

    // The card is made and filled only while there is a suggestion. When it goes, the old text is
    // left in place, so the card slides shut with its content instead of emptying first. The image
    // card and the failed draft work the same way.
    if (const auto& s = session_.reminderSuggestion()) {
        const home::DetectionClock clock{DateTime::nowUtc().epochMicros, ""};
        const char* source = s->source == home::ReminderSuggestionSource::voiceTranscript
                                 ? "Transcript"
                                 : "Reminder";
        suggestion_.get().update(
            std::string(source) + ": " + home::reminderDateLabel(s->suggestion.reminderAt, clock),
            s->suggestion.reminderContext);
    }
    suggestionSlot_.set_reveal_child(layout.hasReminderSuggestion);

    const auto& toggles = session_.toggles();
    // The toggles' icons are looked up and loaded only once the row shows.
    const bool iconsShown = layout.hasHotbar || hotbar_.get_visible();
    setActive(attach_, imagePending || m.imageBusy());
    // A spinner stands in for the icon while an image is picked or saved.
    if (m.imageBusy() && attach_.get_image() != &attachSpinner_) {
        attachSpinner_.start();
        attach_.set_image(attachSpinner_);
        // The remembered icon is forgotten here. Otherwise showToggleIcon() would later find the
        // same name and size on record, take the icon as shown and leave the stopped spinner on
        // the button.
        shownIcons_.erase(&attach_);
    } else if (!m.imageBusy()) {
        if (attach_.get_image() == &attachSpinner_)
            attachSpinner_.stop();
        showToggleIcon(attach_, iconsShown, "image-x-generic-symbolic");
    }
    // One medium at a time: a recording, a pending voice note or a pending image each block
    // another image, as does a pick or save under way.
    attach_.set_sensitive(!m.recording() && !voicePending && !imagePending && !m.imageBusy());
    setActive(task_, toggles.isTask);
    showToggleIcon(task_, iconsShown,
                   toggles.isTask ? "checkbox-checked-symbolic" : "checkbox-symbolic");
    setActive(reminder_, toggles.reminderAt.has_value());
    showToggleIcon(reminder_, iconsShown, "alarm-symbolic");
    showToggleIcon(due_, iconsShown, "emoji-flags-symbolic");
    showToggleIcon(event_, iconsShown, "x-office-calendar-symbolic");
    setActive(due_, toggles.dueDate.has_value());
    setActive(event_, toggles.startDate.has_value() || toggles.endDate.has_value());
    hotbarSlot_.set_reveal_child(layout.hasHotbar);

    // A field that exists is kept up to date even while its slot is closed. One that doesn't is
    // made only when the layout asks for it, and takes its text from the session as it is made.
    if (auto* field = reminderContext_.made())
        field->setText(session_.reminderContext());
    else if (layout.hasReminderContext)
        reminderContext_.get();  // made with the session's text
    contextSlot_.set_reveal_child(layout.hasReminderContext);

    if (imagePending) {
        const auto& image = *m.pendingImage();
        imageCard_.get().update(image.bytes, image.name, image.message.value_or(""), m.imageBusy());
    }
    imageSlot_.set_reveal_child(imagePending);

    const bool voiceShown = m.recording() || voicePending;
    // Three cases meet here. While recording, the panel shows the live duration and levels, even
    // if a voice note is pending. With only a pending note, it shows that note's own duration and
    // waveform. With neither, a panel made earlier is still updated with recording off, so it does
    // not slide shut in its recording look.
    if (voiceShown || voicePanel_.made() != nullptr) {
        if (m.recording() || !voicePending) {
            voicePanel_.get().update(m.recording(), m.voiceLevel().duration, m.voiceLevel().samples,
                                     m.voiceBusy());
        } else {
            const auto& voice = *m.pendingVoice();
            voicePanel_.get().update(false, voice.duration, voice.waveformSamples, m.voiceBusy());
        }
    }
    voiceSlot_.set_reveal_child(voiceShown);

    if (const auto& draft = session_.failedDraft())
        draftLabel_.set_text("Not saved: " + *draft);
    draftSlot_.set_reveal_child(session_.failedDraft().has_value());
    rendering_ = false;
}

// Takes in typed text only; the echo of render()'s own bar_.setText() stops here. The session must
// have the new text before scheduleDetection() runs, which reads it from there and not from the
// bar.
void HomeComposer::onTextChanged(std::string text) {
    if (rendering_)
        return;
    session_.setText(std::move(text));
    scheduleDetection();
}

// Waits for a pause in typing: each call cancels the timer before it and starts anew, so a run of
// quick keystrokes ends in one detection. The wait is skipped when a reminder is already set or
// there is nothing to search. Text of two spaces without a transcript is handled at once; the same
// spaces with a transcript wait for detectionDelay.
void HomeComposer::scheduleDetection() {
    detection_.cancel();
    const bool textBlank = text::trim(session_.text()).empty();
    const auto& voice = media_->pendingVoice();
    const std::string transcript =
        voice && voice->transcriptText ? std::string(text::trim(*voice->transcriptText)) : "";
    if (session_.toggles().reminderAt || (textBlank && transcript.empty())) {
        session_.applyReminderDetection();
        return;
    }
    // The transcript is copied as it is now. The timer holds a bare this, which is why the
    // destructor cancels it.
    detection_ = Timer::oneShot(options_.detectionDelay, [this, transcript] {
        session_.applyReminderDetection(transcript);
    });
}

// Save on the image card and on the voice panel takes the same road as sending from the bar, with
// whatever text the bar holds.
void HomeComposer::submitCurrent() {
    spawn(session_.submit(bar_.text()), "save pending media");
}

// Brings back a text that could not be saved without losing what was typed since. With "milk" in
// the bar and "eggs" as the draft the result is "milk", a line break, then "eggs"; a blank bar is
// simply replaced by "eggs".
void HomeComposer::restoreFailedDraft() {
    const auto draft = session_.failedDraft();
    if (!draft)
        return;
    // Both texts are held as copies before the draft is taken from the session, so they no longer
    // depend on its state.
    const std::string current = session_.text();
    session_.takeFailedDraft();
    session_.setText(text::trim(current).empty() ? *draft : current + "\n" + *draft);
    bar_.focusField();
}

void HomeComposer::toggleDue() {
    if (session_.toggles().dueDate) {
        session_.setDueDate(std::nullopt);
        return;
    }
    // The lambda captures nothing on purpose: it is a temporary that is gone once this statement
    // ends, while its parameters are copied into the coroutine and last until it finishes. The
    // same holds for the other coroutines below. A cancelled picker leaves the due date unset.
    spawn(
        [](HomeComposer* self, std::weak_ptr<bool> alive) -> Task<void> {
            auto picked = co_await pickDateAndTime(*self, "Due date", std::nullopt);
            if (!alive.expired() && picked)
                self->session_.setDueDate(picked);
        }(this, alive_),
        "due date picker");
}

void HomeComposer::toggleEvent() {
    const auto& t = session_.toggles();
    // Either date alone counts as an event, so one click clears whatever is there.
    if (t.startDate || t.endDate) {
        session_.setEvent(std::nullopt, std::nullopt);
        return;
    }
    spawn(
        [](HomeComposer* self, std::weak_ptr<bool> alive) -> Task<void> {
            auto start = co_await pickDateAndTime(*self, "Event start", std::nullopt);
            if (alive.expired() || !start)
                co_return;
            // The chosen start is handed to the second picker. Nothing is stored until both are
            // answered: cancelling the end also gives up the start, so this path never leaves half
            // an event.
            auto end = co_await pickDateAndTime(*self, "Event end", start);
            if (alive.expired() || !end)
                co_return;
            self->session_.setEvent(start, end);
        }(this, alive_),
        "event picker");
}

// Unlike the due date and the event, a reminder that is set is not cleared by the click. The
// editor opens with the present note and time, and removing is one of its answers.
void HomeComposer::toggleReminder() {
    spawn(
        [](HomeComposer* self, std::weak_ptr<bool> alive) -> Task<void> {
            const auto& t = self->session_.toggles();
            const std::string note(text::trim(self->session_.reminderContext()));
            auto result = co_await self->askReminder(note, t.reminderAt);
            if (alive.expired() || !result)
                co_return;
            if (result->remove) {
                self->session_.setReminder(std::nullopt, "");
                // With the reminder gone, the text may be searched for one again. In the other
                // branch, a waiting detection is cancelled, since the reminder has just been
                // chosen by hand.
                self->scheduleDetection();
            } else {
                self->session_.setReminder(result->reminderAt, result->note.value_or(""));
                self->detection_.cancel();
            }
        }(this, alive_),
        "reminder editor");
}

// Outside a window the cast gives null, which is passed on as the parent. An empty note is sent as
// no note at all.
Task<std::optional<notifications::ReminderEditResult>> HomeComposer::askReminder(
    const std::string& note, std::optional<DateTime> at) {
    return notifications::askReminderInWindow(dynamic_cast<Gtk::Window*>(get_toplevel()),
                                              note.empty() ? std::nullopt : std::optional(note),
                                              at);
}

// Opens the editor on the suggested time. A context the user has typed wins over the suggested
// one, which is used only if the typed one is blank.
void HomeComposer::editSuggestion() {
    const auto& s = session_.reminderSuggestion();
    if (!s)
        return;
    const std::string typed(text::trim(session_.reminderContext()));
    const std::string note = typed.empty() ? s->suggestion.reminderContext : typed;
    const DateTime at = DateTime::fromMicros(s->suggestion.reminderAtEpochMicros);
    // Time and note go in by value, because the suggestion in the session can change or vanish
    // while the editor is open. Choosing remove here discards the suggestion; it does not touch a
    // reminder.
    spawn(
        [](HomeComposer* self, std::weak_ptr<bool> alive, DateTime at,
           std::string note) -> Task<void> {
            auto result = co_await self->askReminder(note, at);
            if (alive.expired() || !result)
                co_return;
            if (result->remove) {
                self->session_.discardReminderSuggestion();
            } else {
                self->session_.setReminder(result->reminderAt, result->note.value_or(""));
                self->detection_.cancel();
            }
        }(this, alive_, at, note),
        "reminder suggestion editor");
}

// Swaps the icon only if its name or size differs from what was last set, as render() runs on each
// change and would otherwise build new images for every keystroke. Code that puts another image on
// a button must erase its entry in shownIcons_.
void HomeComposer::showToggleIcon(Gtk::Button& button, bool rowShown, const std::string& icon) {
    if (!rowShown)
        return;
    const auto shown = shownIcons_.find(&button);
    if (shown != shownIcons_.end() && shown->second == std::make_pair(icon, toggleIconSize_))
        return;
    setToggleIcon(button, icon, toggleIconSize_);
    shownIcons_[&button] = {icon, toggleIconSize_};
}

// Changes the row's layout and the size to use, but not the icons themselves: a render() has to
// follow.
void HomeComposer::applyPointerSize(bool touch) {
    // Touch: 44 circles with 22 icons in 52 high tap areas, one row of equal cells across the
    // composer. Otherwise: 28 circles with 16 icons in a centred group, 6 apart.
    toggleIconSize_ = touch ? kTouchToggleIcon : kToggleIcon;
    auto style = hotbar_.get_style_context();
    if (touch)
        style->add_class("touch");
    else
        style->remove_class("touch");
    hotbar_.set_homogeneous(touch);
    hotbar_.set_spacing(touch ? 0 : 6);
    hotbar_.set_halign(touch ? Gtk::ALIGN_FILL : Gtk::ALIGN_CENTER);
    // The buttons are already packed, so their packing is changed in place. The two touch
    // arguments are expand and fill.
    for (auto* b : {&attach_, &task_, &reminder_, &due_, &event_})
        gtk_box_set_child_packing(hotbar_.gobj(), GTK_WIDGET(b->gobj()), touch, touch, 0,
                                  GTK_PACK_START);
    attachSpinner_.set_size_request(toggleIconSize_, toggleIconSize_);
}

// The dialog lives in the coroutine's own frame and so stays up across the wait. After the wait no
// member of the composer is used.
Task<std::optional<PickedImageFile>> HomeComposer::chooseImage() {
    Gtk::FileChooserDialog dialog("Attach image", Gtk::FILE_CHOOSER_ACTION_OPEN);
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel()))
        dialog.set_transient_for(*window);
    dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
    dialog.add_button("Open", Gtk::RESPONSE_ACCEPT);
    auto filter = Gtk::FileFilter::create();
    filter->set_name("Images");
    filter->add_mime_type("image/*");
    dialog.add_filter(filter);
    const int response = co_await design::dialogResponse(&dialog);
    if (response != Gtk::RESPONSE_ACCEPT)
        co_return std::nullopt;
    auto file = dialog.get_file();
    if (!file)
        co_return std::nullopt;
    PickedImageFile picked;
    picked.path = file->get_path();
    picked.name = file->get_basename();
    // Size and type are extras: if the query fails, the picked file is still returned with its
    // path and name.
    try {
        auto info = file->query_info("standard::size,standard::content-type");
        picked.size = static_cast<std::uint64_t>(info->get_size());
        const std::string type = info->get_content_type();
        if (!type.empty()) {
            // GLib returns a string that the caller must free, or null when the type has no MIME
            // form, in which case mimeType is left as it was.
            gchar* mime = g_content_type_get_mime_type(type.c_str());
            if (mime != nullptr) {
                picked.mimeType = mime;
                g_free(mime);
            }
        }
    } catch (const Glib::Error&) {
    }
    co_return picked;
}

}  // namespace kestrova::composer
