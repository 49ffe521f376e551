/*
 * Draws the setup wizard card and, below it, a form for the user's own Ollama server. The
 * constructor wires the card's callbacks, builds the form, listens to five providers and then
 * draws once; provider changes come back through refresh. refresh gathers the chat's model, the
 * pick made here, the compatibility decisions, the downloads and the network into one input, lets
 * setupWizardScreen choose the screen, and ends with refreshServer. Presses change the step or the
 * pick, act on the container's notifiers, or leave through the Actions callbacks.
 */
#include "features/ai/chat/widgets/ai_chat_setup_view.h"

#include <gio/gio.h>

#include "core/async/task.h"
#include "core/state/provider_container.h"
#include "features/ai/chat/services/ai_chat_settings_draft.h"
#include "features/ai/chat/widgets/ai_chat_composer_wiring.h"
#include "features/ai/runtime/providers/local_ai_providers.h"
#include "features/ai/runtime/widgets/local_model_dialogs.h"

namespace kestrova::ai {
namespace {

// A missing monitor gives unknown rather than offline, so a network that cannot be judged is kept
// apart from one that is down. Metered is asked only once a network is available.
NetworkKind networkNow() {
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

// The outcome shows in the download state (an error returns the wizard to the model view).
Task<void> downloadModel(std::shared_ptr<LocalModelDownloadsNotifier> downloads,
                         std::string modelId) {
    // The notifier and the id are parameters by value, so the coroutine's frame keeps both valid
    // across the wait, whatever the view does meanwhile.
    co_await downloads->ensureDownload(std::move(modelId));
}

}  // namespace

// actions_ is declared before card_ in the class, so it is already filled when cardActions() reads
// it in this initializer list. Swapping the two declarations would make that read touch a member
// not yet built.
AiChatSetupView::AiChatSetupView(ProviderContainer& container, Actions actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4),
      container_(container),
      actions_(std::move(actions)),
      card_(cardActions()) {
    set_name("ai-chat-setup");
    close_.set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
    close_.set_relief(Gtk::RELIEF_NONE);
    close_.set_tooltip_text("Close chat");
    close_.signal_clicked().connect([this] {
        if (actions_.close) {
            actions_.close();
        }
    });
    topRow_.pack_end(close_, Gtk::PACK_SHRINK);
    // A host whose header carries "Close chat" gives no close of its own here.
    if (actions_.close) {
        pack_start(topRow_, Gtk::PACK_SHRINK);
    }
    scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // In the panel the card follows the column's width (its dialog form keeps a 460 minimum),
    // filling at most its natural width.
    card_.set_size_request(-1, -1);
    card_.set_halign(Gtk::ALIGN_FILL);
    card_.set_margin_start(12);
    card_.set_margin_end(12);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    column->pack_start(card_, Gtk::PACK_SHRINK);
    buildServer();
    column->pack_start(server_, Gtk::PACK_SHRINK);
    scroll_.add(*column);
    pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);
    // The providers carry different value types, so the handler accepts each of them and ignores
    // what it is given; refresh reads the current values itself.
    auto again = [this](const auto&) { refresh(); };
    subscriptions_.push_back(container.listen(localModelDownloadsProvider, again));
    subscriptions_.push_back(container.listen(localModelCompatibilityDecisionsProvider, again));
    subscriptions_.push_back(container.listen(cloudAiAvailableProvider, again));
    subscriptions_.push_back(container.listen(ollamaEndpointProvider, again));
    subscriptions_.push_back(container.listen(ollamaModelsProvider, again));
    refresh();
}

void AiChatSetupView::buildServer() {
    server_.set_name("ai-chat-setup-server");
    server_.set_margin_start(24);
    server_.set_margin_end(24);
    server_.set_margin_bottom(16);
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_markup("<b>Your own Ollama server</b>");
    title->set_xalign(0);
    auto* about = Gtk::make_managed<Gtk::Label>(
        "Chat with the models of an Ollama server you run, on this computer or another one.");
    about->set_xalign(0);
    about->set_line_wrap(true);
    about->get_style_context()->add_class("dim-label");
    address_.set_placeholder_text("http://localhost:11434");
    address_.set_hexpand(true);
    if (auto accessible = address_.get_accessible()) {
        accessible->set_name("Ollama server address");
    }
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->pack_start(address_, Gtk::PACK_EXPAND_WIDGET);
    row->pack_start(connect_, Gtk::PACK_SHRINK);
    const auto apply = [this] {
        // Enter in the field gets here even while Connect is greyed out, so the address is tested
        // again.
        if (!isServerAddressGiven(address_.get_text())) {
            return;
        }
        // The address is stored before the model list is invalidated, so the new list is asked for
        // with the new address in place.
        container_.notifier(ollamaEndpointProvider)->setPreference(address_.get_text());
        // The same address again asks the server again (it may have started since).
        container_.invalidate(ollamaModelsProvider);
    };
    connect_.signal_clicked().connect(apply);
    address_.signal_activate().connect(apply);
    address_.signal_changed().connect(
        [this] { connect_.set_sensitive(isServerAddressGiven(address_.get_text())); });
    serverSaid_.set_xalign(0);
    serverSaid_.set_line_wrap(true);
    // Keeps a show_all on a parent from revealing this line while it has no text; set_visible in
    // refreshServer decides alone.
    serverSaid_.set_no_show_all(true);
    server_.pack_start(*title, Gtk::PACK_SHRINK);
    server_.pack_start(*about, Gtk::PACK_SHRINK);
    server_.pack_start(*row, Gtk::PACK_SHRINK);
    server_.pack_start(serverSaid_, Gtk::PACK_SHRINK);
    server_.pack_start(serverModels_, Gtk::PACK_SHRINK);
    // The stored address is copied in once, here. refresh leaves the field alone, so a provider
    // change never overwrites what the user is typing.
    if (const auto stored = container_.read(ollamaEndpointProvider)) {
        address_.set_text(*stored);
    }
    // With nothing stored the changed signal has not fired, so the button's first state is set
    // directly.
    connect_.set_sensitive(isServerAddressGiven(address_.get_text()));
}

void AiChatSetupView::refreshServer() {
    const std::string chosen = actions_.currentModelId ? actions_.currentModelId() : std::string();
    const auto listed = containerServerModels(container_, chosen);
    // The label, the message and the choice ids, joined by line breaks, stand for the listing.
    // Label "S" without a message and ids "a" and "b" give S, an empty line, a, b. No listing
    // gives an empty key, which a real listing cannot give because it has at least one line break.
    // The empty key also equals the initial serverShown_, so a first refresh without a listing
    // returns at once.
    std::string key;
    if (listed) {
        key = listed->label + '\n' + listed->message.value_or("");
        for (const auto& choice : listed->choices) {
            key += '\n' + choice.id;
        }
    }
    // Rebuilt only when the listing changed: a press is never lost to a model check's refresh.
    if (key == serverShown_) {
        return;
    }
    serverShown_ = key;
    // This comes before the return for a missing listing, so removing the address also takes the
    // old server's buttons away.
    for (auto* child : serverModels_.get_children()) {
        serverModels_.remove(*child);
        delete child;
    }
    serverSaid_.set_visible(listed.has_value());
    if (!listed) {
        return;
    }
    serverSaid_.set_text(listed->message ? listed->label + ": " + *listed->message : listed->label);
    bool first = true;
    for (const auto& choice : listed->choices) {
        auto* button = new Gtk::Button("Chat with " + choice.label);
        button->set_halign(Gtk::ALIGN_START);
        if (first) {
            button->get_style_context()->add_class("suggested-action");
            first = false;
        }
        // Copied into the handler, because the listing ends with this call and the press comes
        // later.
        const std::string id = choice.id;
        button->signal_clicked().connect([this, id] {
            if (actions_.chooseModel) {
                actions_.chooseModel(id);
            }
        });
        serverModels_.pack_start(*Gtk::manage(button), Gtk::PACK_SHRINK);
    }
    serverModels_.show_all();
}

AiChatSetupView::~AiChatSetupView() {
    *alive_ = false;
}

LocalAiSetupWizardCard::Actions AiChatSetupView::cardActions() {
    LocalAiSetupWizardCard::Actions a;
    a.chooseLocal = [this] {
        step_ = SetupStep::chooseModel;
        refresh();
    };
    // Only the step goes back. picked_ stays, so the pick is still there when the user returns to
    // the models.
    a.back = [this] {
        step_ = SetupStep::intro;
        refresh();
    };
    a.chooseModel = [this](const std::string& id) {
        // Read before actions_.chooseModel runs: that call may move the chat to the new model, and
        // pickedFor_ must name the one it was on.
        const std::string current =
            actions_.currentModelId ? actions_.currentModelId() : std::string();
        picked_ = id;
        pickedFor_ = current;
        const auto downloads = container_.notifier(localModelDownloadsProvider);
        const auto cloud = container_.read(cloudChatModelsProvider);
        // Whether the present model can answer, together with the picked model's download state,
        // decides if the chat moves to the pick now. If not, the pick is only remembered and
        // passed to the wizard by refresh.
        const bool answers = chatModelAnswers(current, downloads->stateFor(current),
                                              cloud && cloud(current).has_value(),
                                              container_.read(cloudAiAvailableProvider),
                                              container_.read(ollamaEndpointProvider).has_value());
        if (chatTakesChosenModel(downloads->stateFor(id), answers) && actions_.chooseModel) {
            actions_.chooseModel(id);
        }
        refresh();
    };
    a.download = [this] {
        // shown_ comes from the last screen drawn, so the press applies to the model the user
        // sees. The coroutine gets its own copy of the id, so a later refresh cannot redirect a
        // running download.
        spawn(downloadModel(container_.notifier(localModelDownloadsProvider), shown_),
              "local model download");
    };
    a.cancelDownload = [this] {
        container_.notifier(localModelDownloadsProvider)->cancelDownload(shown_);
    };
    a.chooseCloud = [this] {
        if (actions_.chooseCloud) {
            actions_.chooseCloud();
        }
    };
    a.deleteModel = [this](const std::string& id) {
        confirmDeleteLocalModel(*this, container_, id, actions_.notify);
    };
    // Left empty when the panel gives no such callback, which lets the card see that there is
    // none. This is settled once, during construction, while chooseCloud above is tested at each
    // press.
    if (actions_.openChatSettings) {
        a.openChatSettings = [this] { actions_.openChatSettings(); };
    }
    return a;
}

void AiChatSetupView::refresh() {
    SetupWizardInput in;
    in.currentModelId = actions_.currentModelId ? actions_.currentModelId() : std::string();
    // Another chat shown here has a choice of its own.
    if (picked_ && (pickedFor_ == in.currentModelId || *picked_ == in.currentModelId)) {
        in.pickedModelId = picked_;
    }
    in.cloudOffered = container_.read(cloudAiAvailableProvider);
    in.step = step_;
    const auto decisions = container_.read(localModelCompatibilityDecisionsProvider);
    // A value is passed on, a failure becomes an empty list, and loading leaves the field as it
    // was, so the wizard can tell a check still running from one that gave nothing.
    if (const auto* value = decisions.valueOrNull()) {
        in.decisions = *value;
    } else if (decisions.hasError()) {
        in.decisions = std::vector<LocalModelCompatibilityDecision>{};
    }
    auto downloads = container_.notifier(localModelDownloadsProvider);
    (void)container_.read(localModelDownloadsProvider);
    in.stateFor = [downloads](const std::string& id) { return downloads->stateFor(id); };
    in.network = networkNow();
    // The provider's value is itself a lookup function and may be empty, so it is tested before
    // the call. The name is set only when the lookup knows the current model.
    if (const auto cloud = container_.read(cloudChatModelsProvider)) {
        if (const auto info = cloud(in.currentModelId)) {
            in.currentCloudModelName = info->label;
        }
    }
    const auto screen = setupWizardScreen(in);
    shown_ = screen.shownModelId;
    card_.show(screen);
    card_.show_all();
    refreshServer();
}

}  // namespace kestrova::ai
