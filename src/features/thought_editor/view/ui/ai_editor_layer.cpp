/*
 * Connects the note editor with its AI parts: the chat sheet, the edits applied to the note, the
 * markdown format run and the look of text the AI has just written. The constructor fills
 * callbacks the caller left empty and builds just the parts whose options are present, so later
 * methods test for null pointers. viewRebuilt has to be called when another note opens, since it
 * moves the applier, the chat status and the landed text to the new note. Changes in landed text
 * pass through landedChanged, which paints them and runs a timer while some are active.
 */
#include "features/thought_editor/view/ui/ai_editor_layer.h"

#include "core/async/completer.h"
#include "design/widgets/drawing_layer.h"
#include "design/widgets/theme_runtime.h"
#include "features/ai/harness/widgets/ai_sensitive_action_dialog.h"
#include "features/thought_editor/ai/thought_ai_sheet_chat.h"
#include "features/thought_editor/view/search_spotlight.h"
#include "features/thought_editor/view/ui/document_view.h"

namespace kestrova::thought_editor::view {
AiEditorLayer::AiEditorLayer(ThoughtEditorState& state, AiEditorOptions options,
                             AiEditorLayerHost host)
    : state_(state), options_(std::move(options)), host_(std::move(host)) {
    // A copy: the callbacks set below wrap the caller's own, which stay in options_ and are still
    // called.
    auto sheet = options_.sheet;
    // Once the sheet is gone the note's waiting AI text starts its reveal.
    sheet.onClosed = [this, closed = options_.sheet.onClosed] {
        // Runs before the caller's callback, which may do anything with the editor.
        revealLanded();
        if (closed) {
            closed();
        }
    };
    if (options_.container != nullptr && sheet.content) {
        // The open sheet follows the note's chat, and what it shows is the note's to remember.
        if (!sheet.follow) {
            // The note is read when the sheet asks, not when the layer is built; with no note open
            // there is nothing to follow.
            sheet.follow = [this](ThoughtAiSheetChat::Report report) -> std::shared_ptr<void> {
                const auto& thought = state_.currentThought();
                if (!thought) {
                    return nullptr;
                }
                return std::make_shared<ThoughtAiSheetChat>(
                    *options_.container, thoughtAiSheetNote(*thought), std::move(report));
            };
        }
        sheet.onReport = [container = options_.container,
                          reported = options_.sheet.onReport](const ThoughtAiReport& shown) {
            rememberThoughtAiReport(*container, shown);
            if (reported) {
                reported(shown);
            }
        };
    }
    overlay_ =
        std::make_unique<ThoughtAiOverlay>(*host_.overlay, *host_.editorView, std::move(sheet));
    // Needs overlay_, which receives the status.
    followChatStatus();
    if (options_.container != nullptr) {
        applier_ = std::make_unique<AiThoughtEditApplier>(
            state_, AiThoughtEditApplierPorts{.container = options_.container,
                                              .landed = options_.landed,
                                              .toast = host_.toast,
                                              .timers = nullptr});
    }
    // Without requestFor there is no format run, and shield, aurora and panel never join the
    // overlay.
    if (options_.format.requestFor) {
        auto ports = options_.format;
        if (!ports.toast) {
            ports.toast = host_.toast;
        }
        // Serves as a presence test alone. The callbacks below call the getter each time, so they
        // reach whichever document view exists at that moment.
        auto* view = host_.documentView ? &host_.documentView : nullptr;
        if (!ports.bodyHasFocus && view != nullptr) {
            ports.bodyHasFocus = [getView = host_.documentView] {
                auto* v = getView();
                return v != nullptr && v->has_focus();
            };
        }
        if (!ports.confirmSensitive) {
            ports.confirmSensitive = [overlay = host_.overlay](bool sensitive, bool cloud,
                                                               std::string label) {
                return ai::confirmIfNeeded(dynamic_cast<Gtk::Window*>(overlay->get_toplevel()),
                                           sensitive, cloud, std::move(label));
            };
        }
        if (!ports.unfocus) {
            ports.unfocus = [overlay = host_.overlay] {
                if (auto* window = dynamic_cast<Gtk::Window*>(overlay->get_toplevel())) {
                    window->unset_focus();
                }
            };
        }
        if (!ports.focusBodyAfterFrame && view != nullptr) {
            ports.focusBodyAfterFrame = [getView = host_.documentView, alive = alive_] {
                // Waits for the main loop to be idle. The layer may be gone by then, so the
                // callback shares the alive flag, which the destructor sets to false.
                Glib::signal_idle().connect_once([getView, alive] {
                    if (!*alive) {
                        return;
                    }
                    if (auto* v = getView()) {
                        v->grab_focus();
                    }
                });
            };
        }
        format_ = std::make_unique<AiMarkdownFormatRun>(state_, std::move(ports));
        formatListener_ = format_->addListener([this] { formatChanged(); });

        // While a run generates the body takes no pointer input; the band shows over its top.
        shield_.set_name("ai-format-input-block");
        // An event box without a visible window draws nothing, yet still receives the pointer
        // events meant for the body.
        shield_.set_visible_window(false);
        shield_.set_above_child(true);
        shield_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::SCROLL_MASK);
        shield_.signal_button_press_event().connect([](GdkEventButton*) { return true; });
        // Keeps a show_all on the overlay from revealing the shield; its visibility belongs to
        // formatChanged.
        shield_.set_no_show_all(true);
        // Overlay children stack in the order they are added: the shield lies lowest and the
        // review panel on top, where it can still be clicked.
        host_.overlay->add_overlay(shield_);
        aurora_ = std::make_unique<AiFormatAurora>();
        design::addDrawingLayer(*host_.overlay, *aurora_);
        panel_ = std::make_unique<AiFormatReviewPanel>(*format_);
        host_.overlay->add_overlay(*panel_);
        host_.overlay->set_overlay_pass_through(*panel_, false);
    }
    if (options_.landed != nullptr) {
        // The readers are functions, so note, theme and motion setting are looked up again at each
        // use.
        landedPhase_ = std::make_unique<AiLandedTextStylePhase>(
            *options_.landed,
            AiLandedTextStylePhase::Readers{
                .openThoughtId = [this] { return state_.activeThoughtId(); },
                .dark = [] { return design::ThemeRuntime::instance().drawn().isDark(); },
                .reducedMotion = [] { return design::ThemeRuntime::reducedMotion(); },
                .spotlightIntensity =
                    [](std::optional<double> revealed, bool reduced, double arrived) {
                        return searchSpotlightFrame(revealed, reduced, arrived).intensity;
                    },
                .caustics = {spotlightCausticColors()[0], spotlightCausticColors()[2]}});
        landedListener_ = options_.landed->addListener([this] { landedChanged(); });
        // Remembers whose text is shown, so that viewRebuilt and the destructor can start the
        // reveal for that note.
        landedThought_ = state_.activeThoughtId();
    }
}

AiEditorLayer::~AiEditorLayer() {
    *alive_ = false;
    // The listener is removed first, so the reveal started here cannot call back into a layer
    // being torn down.
    if (options_.landed != nullptr) {
        options_.landed->removeListener(landedListener_);
        options_.landed->startReveal(landedThought_);
    }
    // The timer holds a bare pointer to this layer.
    if (landedTick_ != 0) {
        g_source_remove(landedTick_);
    }
    if (format_) {
        format_->removeListener(formatListener_);
    }
    auto& overlay = static_cast<Gtk::Container&>(*host_.overlay);
    // The panel was built on the format run, so it is destroyed before format_ is.
    if (panel_) {
        overlay.remove(*panel_);
        panel_.reset();
    }
    if (aurora_) {
        overlay.remove(*aurora_);
    }
    if (format_) {
        overlay.remove(shield_);
    }
    // The status callback writes to overlay_, so it has to go before the overlay.
    chatStatus_.reset();
    applier_.reset();
    format_.reset();
    overlay_.reset();
}

// Without an aiAvailable callback, the existence of the format run is enough.
bool AiEditorLayer::formatAvailable() const {
    return format_ && (!options_.format.aiAvailable || options_.format.aiAvailable());
}

bool AiEditorLayer::toggleSheet() {
    if (!chatAvailable()) {
        return false;
    }
    overlay_->toggle();
    return true;
}

// One key press is used up by the first taker: the sheet, then the caller's own step, then the
// format run.
bool AiEditorLayer::handleEscape(const std::function<bool()>& beforeFormat) {
    if (overlay_->handleEscape()) {
        return true;
    }
    if (beforeFormat && beforeFormat()) {
        return true;
    }
    return format_ && format_->handleEscape();
}

void AiEditorLayer::formatChanged() {
    const bool busy = format_->busy();
    shield_.set_visible(busy);
    if (aurora_) {
        aurora_->setBusy(busy);
    }
}

void AiEditorLayer::revealLanded() {
    // Text the AI wrote waits under an open sheet: the user has not seen it yet.
    if (options_.landed != nullptr && !(overlay_ && overlay_->isOpen())) {
        options_.landed->startReveal(state_.activeThoughtId());
    }
}

void AiEditorLayer::followChatStatus() {
    const std::int64_t id = state_.activeThoughtId();
    // An id of 0 counts as no open note.
    if (options_.container == nullptr || !chatAvailable() || id == 0) {
        chatStatus_.reset();
        return;
    }
    // The same note keeps its watcher, so calling this after every rebuild is cheap.
    if (chatStatus_ && chatStatus_->thoughtId() == id) {
        return;
    }
    // The old watcher goes before the status is cleared, so it cannot set the previous note's
    // state again.
    chatStatus_.reset();
    overlay_->setStatus(false, false);
    chatStatus_ = std::make_unique<ThoughtAiChatStatus>(
        *options_.container, id,
        [this](bool working, bool unread) { overlay_->setStatus(working, unread); });
}

void AiEditorLayer::viewRebuilt() {
    if (applier_) {
        applier_->followOpenThought();
    }
    followChatStatus();
    if (options_.landed == nullptr) {
        return;
    }
    // landedThought_ still names the previous note here; it is updated after that note's reveal
    // has started.
    if (landedThought_ != state_.activeThoughtId()) {
        // Opening another note starts the reveal of the previous note's blocks.
        options_.landed->startReveal(landedThought_);
        landedThought_ = state_.activeThoughtId();
    }
    // Also runs when the note is the same, so a rebuilt view is given its looks again.
    landedChanged();
}

void AiEditorLayer::landedChanged() {
    if (options_.landed == nullptr) {
        return;
    }
    // The arrival is not stamped while the note is loading, so its animation time does not start
    // before the text can be shown.
    if (!state_.isLoading()) {
        options_.landed->stampArrival(state_.activeThoughtId());
    }
    paintLanded();
    // A non-zero landedTick_ means a timer is already running; a second would be left without a
    // stored id. The timer fires about 60 times a second.
    if (landedTick_ == 0 && options_.landed->hasActive(state_.activeThoughtId())) {
        landedTick_ = g_timeout_add(
            16,
            [](gpointer self) -> gboolean {
                auto* layer = static_cast<AiEditorLayer*>(self);
                layer->paintLanded();
                // Read on each tick, so after a note switch the timer goes on or stops by the new
                // note's text.
                const std::int64_t id = layer->state_.activeThoughtId();
                if (layer->options_.landed->hasActive(id)) {
                    return G_SOURCE_CONTINUE;
                }
                // Cleared before prune: if that reports a change, landedChanged can start a new
                // timer and its id is kept.
                layer->landedTick_ = 0;
                layer->options_.landed->prune(id);
                // Paints once more after prune, so the view does not keep looks that have just
                // been dropped.
                layer->paintLanded();
                return G_SOURCE_REMOVE;
            },
            this);
    }
}

void AiEditorLayer::paintLanded() {
    // The view may not exist at this moment; painting is then skipped and the landed state stays
    // untouched.
    auto* view = host_.documentView ? host_.documentView() : nullptr;
    if (view == nullptr || !landedPhase_) {
        return;
    }
    view->setLandedLooks(landedPhase_->style(state_.document(), {view->inkColor(), 1}));
}

}  // namespace kestrova::thought_editor::view
