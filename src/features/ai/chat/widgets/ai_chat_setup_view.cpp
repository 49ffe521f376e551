#include "features/ai/chat/widgets/ai_chat_setup_view.h"

#include <gio/gio.h>

#include "core/async/task.h"
#include "core/state/provider_container.h"
#include "features/ai/runtime/providers/local_ai_providers.h"
#include "features/ai/runtime/widgets/local_model_dialogs.h"

namespace kestrova::ai {
namespace {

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
    co_await downloads->ensureDownload(std::move(modelId));
}

}  // namespace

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
    scroll_.add(card_);
    pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);
    auto again = [this](const auto&) { refresh(); };
    subscriptions_.push_back(container.listen(localModelDownloadsProvider, again));
    subscriptions_.push_back(container.listen(localModelCompatibilityDecisionsProvider, again));
    subscriptions_.push_back(container.listen(cloudAiAvailableProvider, again));
    refresh();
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
    a.back = [this] {
        step_ = SetupStep::intro;
        refresh();
    };
    a.chooseModel = [this](const std::string& id) {
        if (actions_.chooseModel) {
            actions_.chooseModel(id);
        }
        refresh();
    };
    a.download = [this] {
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
    if (actions_.openChatSettings) {
        a.openChatSettings = [this] { actions_.openChatSettings(); };
    }
    return a;
}

void AiChatSetupView::refresh() {
    SetupWizardInput in;
    in.currentModelId = actions_.currentModelId ? actions_.currentModelId() : std::string();
    in.cloudOffered = container_.read(cloudAiAvailableProvider);
    in.step = step_;
    const auto decisions = container_.read(localModelCompatibilityDecisionsProvider);
    if (const auto* value = decisions.valueOrNull()) {
        in.decisions = *value;
    } else if (decisions.hasError()) {
        in.decisions = std::vector<LocalModelCompatibilityDecision>{};
    }
    auto downloads = container_.notifier(localModelDownloadsProvider);
    (void)container_.read(localModelDownloadsProvider);
    in.stateFor = [downloads](const std::string& id) { return downloads->stateFor(id); };
    in.network = networkNow();
    if (const auto cloud = container_.read(cloudChatModelsProvider)) {
        if (const auto info = cloud(in.currentModelId)) {
            in.currentCloudModelName = info->label;
        }
    }
    const auto screen = setupWizardScreen(in);
    shown_ = screen.shownModelId;
    card_.show(screen);
    card_.show_all();
}

}  // namespace kestrova::ai
