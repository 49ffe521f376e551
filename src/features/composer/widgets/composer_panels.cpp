/*
 * Draws the composer's cards for a suggested reminder, a pending image and a voice note, with a
 * level meter for the recording. State is pushed in through the update methods, and clicks go out
 * through the callbacks given at construction. The image and voice cards fill a top row and a
 * button box, and WrappingCard moves that box beside or below the row as the width changes.
 */
#include "features/composer/widgets/composer_panels.h"

#include <gdkmm/pixbufloader.h>

#include <cmath>

#include "features/composer/logic/composer_rules.h"

namespace kestrova::composer {

namespace {

// Cairo takes colour channels from 0 to 1, so the byte values are divided by 255.0; 0x9B is 155
// and gives about 0.61.
constexpr double kRecordingRed = 0x9B / 255.0;
constexpr double kRecordingGreen = 0x46 / 255.0;
constexpr double kRecordingBlue = 0x58 / 255.0;

void iconButton(Gtk::Button& button, const char* icon, const char* tooltip, const char* name) {
    button.set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    button.set_tooltip_text(tooltip);
    button.set_relief(Gtk::RELIEF_NONE);
    button.set_name(name);
    button.set_valign(Gtk::ALIGN_CENTER);
}

void textButton(Gtk::Button& button, const char* label, const char* icon, bool filled,
                const char* name) {
    button.set_label(label);
    if (icon != nullptr) {
        button.set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
        // GTK may hide the image of a button that also has a label, depending on the desktop
        // settings; this keeps it shown.
        button.set_always_show_image(true);
    }
    if (filled)
        button.get_style_context()->add_class("suggested-action");
    button.set_name(name);
}

void styleLabel(Gtk::Label& label, bool bold) {
    label.set_xalign(0);
    label.set_ellipsize(Pango::ELLIPSIZE_END);
    if (bold)
        label.get_style_context()->add_class("composer-bold");
}

}  // namespace

LevelMeter::LevelMeter() {
    set_name("composer-level-meter");
    // Six pixels per bar match the step in on_draw: 4 for the bar and 1 free on either side. The
    // first bar covers 1 to 5, the second 7 to 11.
    set_size_request(static_cast<int>(kMeterBars) * 6, 26);
    set_valign(Gtk::ALIGN_CENTER);
}

void LevelMeter::setSamples(std::vector<double> samples) {
    // Unchanged samples cost no redraw, so callers may pass the same levels repeatedly.
    if (samples == samples_)
        return;
    samples_ = std::move(samples);
    queue_draw();
}

bool LevelMeter::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double height = get_allocated_height();
    const auto bars = levelMeterBars(samples_);
    double x = 1;
    for (const double v : bars) {
        const auto look = levelBarLook(v);
        const double h = height * look.heightFraction;
        // Centres the bar: with a height of 26 and a fraction of 0.5, h is 13 and y is 6.5, so the
        // bar runs from 6.5 to 19.5.
        const double y = (height - h) / 2;
        cr->set_source_rgba(kRecordingRed, kRecordingGreen, kRecordingBlue, look.opacity);
        // A 4-wide bar with fully rounded ends.
        cr->begin_new_sub_path();
        // Cairo's y axis points down, so the sweep from pi to 2 pi is the upper half circle and 0
        // to pi the lower one. The straight sides come from the line cairo draws between the arcs
        // and from close_path.
        cr->arc(x + 2, y + 2, 2, M_PI, 2 * M_PI);
        cr->arc(x + 2, y + h - 2, 2, 0, M_PI);
        cr->close_path();
        cr->fill();
        x += 6;
    }
    return true;
}

ReminderSuggestionCard::ReminderSuggestionCard(SuggestionCardActions actions)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10), actions_(std::move(actions)) {
    set_name("composer-reminder-suggestion");
    get_style_context()->add_class("composer-card");
    get_style_context()->add_class("reminder");
    set_halign(Gtk::ALIGN_FILL);
    bell_.set_from_icon_name("alarm-symbolic", Gtk::ICON_SIZE_BUTTON);
    styleLabel(title_, true);
    // The line limit works only on a label that both wraps and ellipsizes. styleLabel turned
    // ellipsizing on, so long text fills two lines and then ends in dots.
    title_.set_lines(2);
    title_.set_line_wrap(true);
    styleLabel(context_, false);
    context_.set_lines(2);
    context_.set_line_wrap(true);
    texts_.pack_start(title_, Gtk::PACK_SHRINK);
    texts_.pack_start(context_, Gtk::PACK_SHRINK);
    iconButton(use_, "object-select-symbolic", "Use reminder", "reminder-suggestion-use");
    iconButton(edit_, "document-edit-symbolic", "Edit reminder", "reminder-suggestion-edit");
    iconButton(discard_, "window-close-symbolic", "Discard", "reminder-suggestion-discard");
    use_.signal_clicked().connect([this] {
        // An action may be left empty, and calling an empty std::function would throw; the same
        // check guards the other buttons.
        if (actions_.use)
            actions_.use();
    });
    edit_.signal_clicked().connect([this] {
        if (actions_.edit)
            actions_.edit();
    });
    discard_.signal_clicked().connect([this] {
        if (actions_.discard)
            actions_.discard();
    });
    pack_start(bell_, Gtk::PACK_SHRINK);
    pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(use_, Gtk::PACK_SHRINK);
    pack_start(edit_, Gtk::PACK_SHRINK);
    pack_start(discard_, Gtk::PACK_SHRINK);
}

void ReminderSuggestionCard::update(const std::string& title, const std::string& context) {
    title_.set_text(title);
    context_.set_text(context);
}

WrappingCard::WrappingCard() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
    // Below at first, so the card never asks its column for more width than it has.
    pack_start(top_, Gtk::PACK_SHRINK);
    buttons_.set_valign(Gtk::ALIGN_CENTER);
    buttons_.set_halign(Gtk::ALIGN_END);
    pack_start(buttons_, Gtk::PACK_SHRINK);
    signal_size_allocate().connect([this](Gtk::Allocation& a) {
        // At 419 pixels the buttons stay below, at 420 they move beside the top row.
        const bool wide = a.get_width() >= 420;
        if (wide != wide_) {
            // Not inside this allocation: moving children would allocate again at once.
            Glib::signal_idle().connect_once(sigc::track_obj([this, wide] { place(wide); }, *this));
        }
    });
}

void WrappingCard::place(bool wide) {
    // Several allocations can queue the same move before the first one runs; the later ones stop
    // here. Without this, the removal below would look for the buttons in a box they have already
    // left.
    if (wide == wide_)
        return;
    wide_ = wide;
    if (wide) {
        // A widget can have only one parent, so the buttons leave the old box before they are
        // packed into the new one. wide_ must therefore always tell which box holds them.
        remove(buttons_);
        top_.pack_end(buttons_, Gtk::PACK_SHRINK);
    } else {
        top_.remove(buttons_);
        pack_start(buttons_, Gtk::PACK_SHRINK);
    }
}

PendingImageCard::PendingImageCard(std::function<void()> discard, std::function<void()> save)
    : onDiscard_(std::move(discard)), onSave_(std::move(save)) {
    set_name("composer-pending-image");
    get_style_context()->add_class("composer-card");
    get_style_context()->add_class("image");
    thumbnail_.set_size_request(52, 52);
    thumbnail_.set_valign(Gtk::ALIGN_CENTER);
    title_.set_text("Image ready");
    styleLabel(title_, true);
    styleLabel(name_, false);
    name_.get_style_context()->add_class("dim-label");
    styleLabel(message_, false);
    message_.set_margin_top(10);
    texts_.set_valign(Gtk::ALIGN_CENTER);
    texts_.pack_start(title_, Gtk::PACK_SHRINK);
    texts_.pack_start(name_, Gtk::PACK_SHRINK);
    texts_.pack_start(message_, Gtk::PACK_SHRINK);
    textButton(discard_, "Discard", nullptr, false, "composer-image-discard");
    textButton(save_, "Save", "object-select-symbolic", true, "composer-image-save");
    discard_.signal_clicked().connect([this] {
        if (onDiscard_)
            onDiscard_();
    });
    save_.signal_clicked().connect([this] {
        if (onSave_)
            onSave_();
    });
    buttons_.pack_start(discard_, Gtk::PACK_SHRINK);
    buttons_.pack_start(save_, Gtk::PACK_SHRINK);
    top_.pack_start(thumbnail_, Gtk::PACK_SHRINK);
    top_.pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
}

void PendingImageCard::update(const std::vector<std::uint8_t>& bytes, const std::string& name,
                              const std::string& message, bool busy) {
    // The thumbnail is keyed by the vector's address and length, so a call that changes just the
    // message or the busy state does not decode the image again.
    if (shownBytes_ != &bytes || shownSize_ != bytes.size()) {
        shownBytes_ = &bytes;
        shownSize_ = bytes.size();
        Glib::RefPtr<Gdk::Pixbuf> thumb;
        // Bytes that do not decode are no error for the card: a throw from write or close leaves
        // thumb empty, and the generic icon is shown below.
        try {
            auto loader = Gdk::PixbufLoader::create();
            loader->set_size(52, 52);
            loader->write(bytes.data(), bytes.size());
            loader->close();
            thumb = loader->get_pixbuf();
        } catch (const Glib::Error&) {
        }
        if (thumb)
            thumbnail_.set(thumb->scale_simple(52, 52, Gdk::INTERP_BILINEAR));
        else
            thumbnail_.set_from_icon_name("image-x-generic-symbolic", Gtk::ICON_SIZE_DIALOG);
    }
    // Tests only for a blank name, which becomes "Image"; the outer spaces of " cat.png " are
    // kept.
    const auto trimmed = name.find_first_not_of(" \t\n") == std::string::npos ? "" : name;
    name_.set_text(trimmed.empty() ? "Image" : trimmed);
    message_.set_text(message);
    // Hidden when empty, so that the label and its top margin take no room.
    message_.set_visible(!message.empty());
    // Both buttons are locked while busy, so a save in progress can be neither repeated nor
    // discarded from this card.
    discard_.set_sensitive(!busy);
    save_.set_sensitive(!busy);
}

VoicePanel::VoicePanel(std::function<void()> discard, std::function<void()> save)
    : onDiscard_(std::move(discard)), onSave_(std::move(save)) {
    set_name("composer-voice-panel");
    get_style_context()->add_class("composer-card");
    get_style_context()->add_class("voice");
    badge_.set_valign(Gtk::ALIGN_CENTER);
    styleLabel(title_, true);
    styleLabel(time_, false);
    time_.set_name("composer-voice-time");
    texts_.set_valign(Gtk::ALIGN_CENTER);
    texts_.pack_start(title_, Gtk::PACK_SHRINK);
    texts_.pack_start(time_, Gtk::PACK_SHRINK);
    textButton(discard_, "Discard", nullptr, false, "composer-voice-discard");
    textButton(save_, "Save", "object-select-symbolic", true, "composer-voice-save");
    discard_.signal_clicked().connect([this] {
        if (onDiscard_)
            onDiscard_();
    });
    save_.signal_clicked().connect([this] {
        if (onSave_)
            onSave_();
    });
    buttons_.pack_start(discard_, Gtk::PACK_SHRINK);
    buttons_.pack_start(save_, Gtk::PACK_SHRINK);
    top_.pack_start(badge_, Gtk::PACK_SHRINK);
    top_.pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
    top_.pack_start(meter_, Gtk::PACK_SHRINK);
}

// Switches one panel between its two states, recording and ready. Every call sets all parts again,
// so calls may come in any order and no earlier state lingers.
void VoicePanel::update(bool recording, std::chrono::milliseconds duration,
                        std::vector<double> samples, bool busy) {
    badge_.set_from_icon_name(recording ? "media-record-symbolic" : "audio-x-generic-symbolic",
                              Gtk::ICON_SIZE_LARGE_TOOLBAR);
    title_.set_text(recording ? "Recording voice note" : "Voice note ready");
    time_.set_text(voiceDurationLabel(duration));
    meter_.setSamples(std::move(samples));
    // Discard and Save are offered only once the recording has ended. Hiding the box itself works
    // in both layouts, since WrappingCard moves the box as a whole.
    buttons_.set_visible(!recording);
    discard_.set_sensitive(!busy);
    save_.set_sensitive(!busy);
    auto style = get_style_context();
    if (recording)
        style->add_class("recording");
    else
        style->remove_class("recording");
}

}  // namespace kestrova::composer
