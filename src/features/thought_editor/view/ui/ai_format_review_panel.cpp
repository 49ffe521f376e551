/*
 * Mirrors the session of a formatting run into a card and sends the user's clicks back to that
 * run. Control goes round in a loop: a button calls the run, the run notifies the listener, and
 * refresh sets all widgets anew from the session's phase. No phase is stored here; the panel's own
 * state is the pulse timer's id and a flag that tells refresh's changes to the toggle buttons from
 * the user's.
 */
#include "features/thought_editor/view/ui/ai_format_review_panel.h"

#include <gtkmm/cssprovider.h>

namespace kestrova::thought_editor::view {
namespace {

void setButton(Gtk::Button& button, const char* label, const char* icon) {
    button.set_label(label);
    button.set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    button.set_always_show_image(true);
}

}  // namespace

AiFormatReviewPanel::AiFormatReviewPanel(AiMarkdownFormatRun& run)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10), run_(run) {
    set_name("ai-format-review");
    get_style_context()->add_class("kv-ai-format-review");
    auto css = Gtk::CssProvider::create();
    css->load_from_data(
        ".kv-ai-format-review { background-color: @theme_base_color; border-radius: 14px;"
        " border: 1px solid alpha(@borders, 0.5); padding: 12px 14px;"
        " box-shadow: 0 6px 22px alpha(black, 0.18); }"
        ".kv-ai-format-review .kv-title { font-weight: 600; }"
        ".kv-ai-format-review progressbar trough, .kv-ai-format-review progressbar progress"
        " { min-height: 3px; }");
    get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    set_halign(Gtk::ALIGN_END);
    set_valign(Gtk::ALIGN_END);
    set_margin_end(12);
    set_margin_bottom(12);
    set_size_request(kMinWidth, -1);

    title_.get_style_context()->add_class("kv-title");
    title_.set_xalign(0);
    title_.set_hexpand(true);
    counter_.get_style_context()->add_class("dim-label");
    header_.pack_start(icon_, false, false);
    header_.pack_start(title_, true, true);
    header_.pack_start(counter_, false, false);
    pack_start(header_, false, false);
    pack_start(progress_, false, false);
    detail_.set_xalign(0);
    detail_.set_line_wrap(true);
    detail_.set_max_width_chars(38);
    pack_start(detail_, false, false);
    sides_.get_style_context()->add_class("linked");
    sides_.set_homogeneous(true);
    sides_.pack_start(original_, true, true);
    sides_.pack_start(suggestion_, true, true);
    pack_start(sides_, false, false);
    actions_.set_halign(Gtk::ALIGN_END);
    actions_.pack_start(secondary_, false, false);
    actions_.pack_start(primary_, false, false);
    primary_.get_style_context()->add_class("suggested-action");
    pack_start(actions_, false, false);

    // Both handlers reduce to one question, whether the suggestion is wanted, so the two buttons
    // cannot ask for different sides.
    original_.signal_toggled().connect([this] { choose(!original_.get_active()); });
    suggestion_.signal_toggled().connect([this] { choose(suggestion_.get_active()); });
    primary_.signal_clicked().connect([this] {
        const auto& session = run_.session();
        if (!session) {
            return;
        }
        // The primary button has one handler for its three roles. The phase is read at the click,
        // so the action follows the session and not the label last drawn.
        switch (session->phase) {
            case MarkdownAutoFormatPhase::generating:
                run_.stopGeneration();
                break;
            case MarkdownAutoFormatPhase::ready:
                spawn(run_.accept(), "accepting AI format");
                break;
            case MarkdownAutoFormatPhase::failed:
                spawn(run_.retry(), "retrying AI format");
                break;
        }
    });
    secondary_.signal_clicked().connect([this] { run_.restoreOriginal(); });

    listener_ = run_.addListener([this] { refresh(); });
    show_all_children();
    // The order matters: the children are shown first, then the card opts out of show_all, so a
    // parent showing its children cannot reveal it without a session. The refresh that follows
    // decides whether it is visible.
    set_no_show_all(true);
    refresh();
}

AiFormatReviewPanel::~AiFormatReviewPanel() {
    run_.removeListener(listener_);
    // The timer holds a bare pointer to this panel and would pulse a destroyed progress bar if it
    // outlived it.
    if (pulse_ != 0) {
        g_source_remove(pulse_);
    }
}

void AiFormatReviewPanel::setBottomInset(int inset) {
    set_margin_bottom(inset + 12);
}

// Handles a toggle of either side. A click on the side already active counts as a switch too: with
// the suggestion shown, pressing "Suggestion" turns it off, choose gets false, and the preview
// moves to the original. When the wanted side is already shown, refresh just puts the two buttons
// back in step with the session.
void AiFormatReviewPanel::choose(bool suggestion) {
    const auto& session = run_.session();
    if (refreshing_ || !session) {
        return;
    }
    if (session->showingSuggestion != suggestion) {
        run_.toggleSuggestionPreview();
    } else {
        refresh();
    }
}

void AiFormatReviewPanel::refresh() {
    const auto& session = run_.session();
    if (!session) {
        if (pulse_ != 0) {
            g_source_remove(pulse_);
            pulse_ = 0;
        }
        hide();
        return;
    }
    // set_active further down emits the toggled signal, whose handlers call choose. While this
    // flag is set choose returns at once; otherwise drawing the state could flip the preview.
    refreshing_ = true;
    const auto phase = session->phase;
    const bool generating = phase == MarkdownAutoFormatPhase::generating;
    icon_.set_from_icon_name(
        phase == MarkdownAutoFormatPhase::failed ? "dialog-error-symbolic" : "starred-symbolic",
        Gtk::ICON_SIZE_BUTTON);
    title_.set_text(generating
                        ? AiFormatTexts::kGenerating
                        : (phase == MarkdownAutoFormatPhase::ready ? AiFormatTexts::kReady
                                                                   : AiFormatTexts::kFailed));
    const bool counted = generating && session->sectionCount > 1;
    // The counter names the section in work, not the number finished: 2 of 5 completed shows
    // "3/5". The min keeps it at "5/5" once all five are done.
    counter_.set_text(
        counted ? std::to_string(std::min(session->completedSections + 1, session->sectionCount)) +
                      "/" + std::to_string(session->sectionCount)
                : "");
    counter_.set_visible(counted);

    progress_.set_visible(generating);
    // With several sections the bar shows the finished share, so 2 of 5 gives 0.4, and a pulse
    // left from before must stop or it would fight the fraction. A single section has no
    // measurable share, so the bar pulses every 120 ms; the check on pulse_ keeps repeated
    // refreshes from stacking timers.
    if (generating && session->sectionCount > 1) {
        if (pulse_ != 0) {
            g_source_remove(pulse_);
            pulse_ = 0;
        }
        progress_.set_fraction(static_cast<double>(session->completedSections) /
                               session->sectionCount);
    } else if (generating && pulse_ == 0) {
        pulse_ = g_timeout_add(
            120,
            [](gpointer self) -> gboolean {
                static_cast<AiFormatReviewPanel*>(self)->progress_.pulse();
                return G_SOURCE_CONTINUE;
            },
            this);
    }
    if (!generating && pulse_ != 0) {
        g_source_remove(pulse_);
        pulse_ = 0;
    }

    std::string detail;
    if (generating) {
        detail = session->draftedCharacters > 0 ? AiFormatTexts::drafted(session->draftedCharacters)
                                                : AiFormatTexts::waitingFor(session->modelLabel);
    } else if (phase == MarkdownAutoFormatPhase::failed) {
        // A failure without a message of its own falls back to a text naming the model, so the
        // failed card has something to explain it.
        detail = session->errorMessage.value_or(AiFormatTexts::couldNotFormat(session->modelLabel));
    }
    detail_.set_text(detail);
    detail_.set_visible(!detail.empty());

    sides_.set_visible(phase == MarkdownAutoFormatPhase::ready);
    original_.set_active(!session->showingSuggestion);
    suggestion_.set_active(session->showingSuggestion);

    switch (phase) {
        case MarkdownAutoFormatPhase::generating:
            secondary_.hide();
            setButton(primary_, session->stopRequested ? "Stopping…" : "Stop",
                      "media-playback-stop-symbolic");
            // Once a stop is requested the button stays visible but dead, so the same request
            // cannot be sent twice.
            primary_.set_sensitive(!session->stopRequested);
            break;
        case MarkdownAutoFormatPhase::ready:
            setButton(secondary_, "Discard", "window-close-symbolic");
            setButton(primary_, "Accept", "object-select-symbolic");
            secondary_.show();
            primary_.set_sensitive(true);
            break;
        case MarkdownAutoFormatPhase::failed:
            secondary_.set_label("Dismiss");
            // The same button carried the discard icon in the ready phase. An empty image replaces
            // it, and setButton turns the image on again when the card returns to a phase with
            // icons.
            secondary_.set_image(*Gtk::manage(new Gtk::Image()));
            secondary_.set_always_show_image(false);
            primary_.set_label("Try again");
            primary_.set_always_show_image(false);
            secondary_.show();
            primary_.set_sensitive(true);
            break;
    }
    header_.show_all();
    // show_all on the header has just revealed the counter as well, so its visibility is set a
    // second time.
    counter_.set_visible(counted);
    actions_.show();
    primary_.show();
    set_size_request(kMinWidth, -1);
    show();
    refreshing_ = false;
}

}  // namespace kestrova::thought_editor::view
