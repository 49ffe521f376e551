/*
 * Opens the dialogs for local models: running downloads, the delete confirmation and the setup
 * wizard. The dialogs are created with new, have no owner and delete themselves after closing, so
 * work that may outlast them runs in coroutines holding their own shared notifier and strings. The
 * wizard keeps a few choices of its own; a change of these, of a watched provider or of the
 * network leads to render(), which gathers the input afresh and hands the resulting screen to the
 * card.
 */
#include "features/ai/runtime/widgets/local_model_dialogs.h"

#include <gio/gio.h>
#include <glibmm/main.h>
#include <gtkmm/dialog.h>
#include <gtkmm/scrolledwindow.h>

#include "features/ai/runtime/providers/local_ai_providers.h"
#include "features/ai/runtime/widgets/model_status_widgets.h"

namespace kestrova::ai {
namespace {

// Keeps the provider subscriptions for as long as the widget lives.
template <typename W>
class Subscribed : public W {
  public:
    using W::W;
    // As a member of the derived class this is destroyed before the W part, so the subscriptions
    // go while the widget their listeners point to is still whole.
    std::vector<ProviderSubscription> subscriptions;
};

// Availability is asked first, since whether a connection is metered says nothing useful when
// there is none. Without a monitor the answer is unknown, not offline.
NetworkKind currentNetworkKind() {
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    if (monitor == nullptr) {
        return NetworkKind::unknown;
    }
    if (!g_network_monitor_get_network_available(monitor)) {
        return NetworkKind::offline;
    }
    return g_network_monitor_get_network_metered(monitor) ? NetworkKind::metered
                                                          : NetworkKind::unmetered;
}

// Null when the widget is not inside a window: get_toplevel() then gives the topmost widget, which
// the cast turns down.
Gtk::Window* windowOf(Gtk::Widget& widget) {
    return dynamic_cast<Gtk::Window*>(widget.get_toplevel());
}

// A modal dialog that deletes itself once closed; `close` may be called from its own handlers.
class SelfClosingDialog : public Gtk::Dialog {
  public:
    explicit SelfClosingDialog(Gtk::Widget& from) {
        set_modal(true);
        if (auto* parent = windowOf(from); parent && parent->get_is_toplevel()) {
            set_transient_for(*parent);
        }
        // Closing from the window manager takes the same path as the buttons. True tells GTK the
        // event is handled, so it does not destroy the window itself.
        signal_delete_event().connect([this](GdkEventAny*) {
            close();
            return true;
        });
    }
    // Hides at once but deletes from an idle call, because the caller is often a handler of a
    // widget inside this dialog. Further calls return early, or the delete would be queued twice.
    // The dialog must therefore come from new.
    void close() {
        if (closed_) {
            return;
        }
        closed_ = true;
        hide();
        Glib::signal_idle().connect_once([this] { delete this; });
    }

  private:
    bool closed_ = false;
};

class DownloadsDialog final : public SelfClosingDialog {
  public:
    DownloadsDialog(Gtk::Widget& from, ProviderContainer& container) : SelfClosingDialog(from) {
        set_title(kDownloadsDialogTitle);
        get_content_area()->pack_start(details_, Gtk::PACK_EXPAND_WIDGET);
        details_.setOnDone([this] { close(); });
        auto downloads = container.notifier(localModelDownloadsProvider);
        details_.setOnCancel([downloads](const std::string& id) { downloads->cancelDownload(id); });
        subscription_ = container.listen(
            activeLocalModelDownloadsProvider,
            [this](const std::vector<LocalModelDownloadState>& active) { details_.update(active); },
            true);
    }

  private:
    LocalModelDownloadDetails details_;
    // Declared after details_ so that it is destroyed first and no update reaches details that are
    // gone.
    ProviderSubscription subscription_;
};

class WizardDialog final : public SelfClosingDialog {
  public:
    // The members are set in the order of their declaration: actions() looks at host_, so host_
    // has to stay declared ahead of card_.
    WizardDialog(Gtk::Widget& from, ProviderContainer& container, LocalAiWizardHost host)
        : SelfClosingDialog(from), container_(container), host_(std::move(host)), card_(actions()) {
        set_title("Set up local AI");
        // As tall as its content, up to 560: a short view (ready, no options) leaves no gap.
        set_default_size(500, -1);
        scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroll_.set_propagate_natural_height(true);
        scroll_.set_max_content_height(560);
        card_.set_halign(Gtk::ALIGN_CENTER);
        scroll_.add(card_);
        get_content_area()->pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);
        // Every view can be left, whatever buttons its card has (a checking view has none).
        add_button("Close", Gtk::RESPONSE_CLOSE);
        signal_response().connect([this](int) { close(); });
        // The host is asked once, here; from then on current_ changes only when a choice made in
        // this dialog is taken over.
        current_ = host_.currentModelId ? host_.currentModelId() : std::string();
        // A generic lambda, as the three providers deliver different types. The value is ignored
        // because render() reads everything again.
        auto refresh = [this](const auto&) { render(); };
        subscriptions_.push_back(container.listen(localModelDownloadsProvider, refresh));
        subscriptions_.push_back(
            container.listen(localModelCompatibilityDecisionsProvider, refresh));
        subscriptions_.push_back(container.listen(cloudAiAvailableProvider, refresh));
        if (GNetworkMonitor* monitor = g_network_monitor_get_default()) {
            monitor_ = G_OBJECT(g_object_ref(monitor));
            networkHandler_ = g_signal_connect_swapped(
                monitor_, "network-changed",
                G_CALLBACK(+[](gpointer self) { static_cast<WizardDialog*>(self)->render(); }),
                this);
        }
        render();
    }
    ~WizardDialog() override {
        if (monitor_ != nullptr) {
            // The handler holds a bare pointer to this dialog, so it has to go before the dialog
            // does; the monitor is shared and lives on.
            g_signal_handler_disconnect(monitor_, networkHandler_);
            g_object_unref(monitor_);
        }
    }

    LocalAiSetupWizardCard& card() { return card_; }

  private:
    LocalAiSetupWizardCard::Actions actions() {
        LocalAiSetupWizardCard::Actions a;
        a.chooseLocal = [this] { setStep(SetupStep::chooseModel); };
        a.back = [this] { setStep(SetupStep::intro); };
        a.chooseModel = [this](const std::string& id) {
            picked_ = id;
            // Noted before current_ may change below. If the chat does not take the model yet, the
            // pick stays in the wizard and the host is not told.
            pickedFor_ = current_;
            auto downloads = container_.notifier(localModelDownloadsProvider);
            if (chatTakesChosenModel(downloads->stateFor(id), currentAnswers())) {
                current_ = id;
                if (host_.chooseModel) {
                    host_.chooseModel(id);
                }
            }
            render();
        };
        a.download = [this] {
            // The coroutine gets the notifier and a copy of the id but not the dialog, so the
            // download can go on after the wizard is closed.
            spawn(download(container_.notifier(localModelDownloadsProvider), shown_),
                  "local model download");
        };
        a.cancelDownload = [this] {
            container_.notifier(localModelDownloadsProvider)->cancelDownload(shown_);
        };
        a.deleteModel = [this](const std::string& id) {
            confirmDeleteLocalModel(*this, container_, id, host_.notify);
        };
        // Set only if the host can open the settings; the card leaves out its button for an empty
        // action.
        if (host_.openChatSettings) {
            a.openChatSettings = [this] {
                host_.openChatSettings();
                close();
            };
        }
        return a;
    }

    // The outcome shows in the download state (an error returns to the model view).
    static Task<void> download(std::shared_ptr<LocalModelDownloadsNotifier> downloads,
                               std::string modelId) {
        co_await downloads->ensureDownload(std::move(modelId));
    }

    // An open chat on its own server (or another usable model) keeps answering while the wizard
    // shows the card chosen for download.
    bool currentAnswers() {
        const auto cloud = container_.read(cloudChatModelsProvider);
        return chatModelAnswers(
            current_, container_.notifier(localModelDownloadsProvider)->stateFor(current_),
            cloud && cloud(current_).has_value(), container_.read(cloudAiAvailableProvider),
            container_.read(ollamaEndpointProvider).has_value());
    }

    void setStep(SetupStep step) {
        step_ = step;
        render();
    }

    void render() {
        SetupWizardInput in;
        in.currentModelId = current_;
        // With the chat on A and B picked, pickedFor_ is A. If the chat stays on A the first test
        // holds; if it moved to B the second does, and B remains the marked card either way.
        if (picked_ && (pickedFor_ == current_ || *picked_ == current_)) {
            in.pickedModelId = picked_;
        }
        in.cloudOffered = container_.read(cloudAiAvailableProvider);
        in.step = step_;
        const auto decisions = container_.read(localModelCompatibilityDecisionsProvider);
        // Three cases are told apart: a value is passed on, an error becomes an empty list, and
        // while there is neither the field keeps its default.
        if (const auto* value = decisions.valueOrNull()) {
            in.decisions = *value;
        } else if (decisions.hasError()) {
            in.decisions = std::vector<LocalModelCompatibilityDecision>{};
        }
        auto downloads = container_.notifier(localModelDownloadsProvider);
        (void)container_.read(localModelDownloadsProvider);
        in.stateFor = [downloads](const std::string& id) { return downloads->stateFor(id); };
        in.network = currentNetworkKind();
        if (const auto cloud = container_.read(cloudChatModelsProvider)) {
            if (const auto info = cloud(current_)) {
                in.currentCloudModelName = info->label;
            }
        }
        const auto screen = setupWizardScreen(in);
        // Download and cancel act on this id, so it follows the model the screen shows, which need
        // not be the chat's.
        shown_ = screen.shownModelId;
        card_.show(screen);
    }

    ProviderContainer& container_;
    LocalAiWizardHost host_;
    Gtk::ScrolledWindow scroll_;
    LocalAiSetupWizardCard card_;
    std::vector<ProviderSubscription> subscriptions_;
    SetupStep step_ = SetupStep::intro;
    std::string current_;
    std::string shown_;
    // The card chosen here, while the chat stays on `pickedFor_`.
    std::optional<std::string> picked_;
    std::string pickedFor_;
    GObject* monitor_ = nullptr;
    gulong networkHandler_ = 0;
};

Task<void> deleteModel(std::shared_ptr<LocalModelDownloadsNotifier> downloads, std::string modelId,
                       LocalModelNotice notify) {
    // The texts are made before the id is moved into remove() below.
    const auto texts = deleteModelTexts(modelId);
    bool ok = true;
    try {
        co_await downloads->remove(std::move(modelId));
    } catch (const std::exception&) {
        ok = false;
    }
    if (notify) {
        notify(ok ? texts.deleted : texts.failed, !ok);
    }
}

}  // namespace

std::unique_ptr<Gtk::Widget> makeLocalModelDownloadGlyph(ProviderContainer& container,
                                                         bool compact) {
    auto glyph = std::make_unique<Subscribed<LocalModelDownloadIndicator>>(compact);
    glyph->set_name("local-model-download-indicator");
    // The callbacks use a bare pointer, as the unique_ptr is handed to the caller. The container
    // is held by reference and has to outlive the glyph.
    auto* raw = glyph.get();
    glyph->subscriptions.push_back(container.listen(
        activeLocalModelDownloadsProvider,
        [raw](const std::vector<LocalModelDownloadState>& active) { raw->update(active); }, true));
    glyph->signal_clicked().connect(
        [raw, &container] { showLocalModelDownloads(*raw, container); });
    return glyph;
}

void showLocalModelDownloads(Gtk::Widget& from, ProviderContainer& container) {
    auto* dialog = new DownloadsDialog(from, container);
    dialog->show_all();
}

void confirmDeleteLocalModel(Gtk::Widget& from, ProviderContainer& container, std::string modelId,
                             LocalModelNotice notify) {
    auto* dialog = new SelfClosingDialog(from);
    auto downloads = container.notifier(localModelDownloadsProvider);
    // The callback runs for either answer. The dialog closes without waiting for the delete, whose
    // result is reported through notify.
    auto* body = Gtk::make_managed<DeleteModelConfirmation>(
        modelId, [dialog, downloads, modelId, notify](bool remove) {
            if (remove) {
                spawn(deleteModel(downloads, modelId, notify), "local model delete");
            }
            dialog->close();
        });
    dialog->get_content_area()->pack_start(*body, Gtk::PACK_EXPAND_WIDGET);
    dialog->show_all();
}

Gtk::Widget* showLocalAiSetupWizard(Gtk::Widget& from, ProviderContainer& container,
                                    LocalAiWizardHost host) {
    auto* dialog = new WizardDialog(from, container, std::move(host));
    dialog->show_all();
    // The card belongs to the dialog, so the pointer is good only until the dialog has closed and
    // deleted itself.
    return &dialog->card();
}

}  // namespace kestrova::ai
