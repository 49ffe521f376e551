// Where the AI chat panel plugs into the app: the home screen's docked chat column gets a panel
// of the one chat feature, Ctrl+J opens the drawer in windows too narrow for the column, reply
// notices go into the window's root overlay, and the feature hears the app's lifecycle.
#pragma once

#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <string>

#include "app/ui/ai_chat_views_wiring.h"
#include "core/state/provider_subscription.h"
#include "core/state/providers.h"
#include "features/home_screen/widgets/home_host.h"

namespace kestrova::home {
class HomeScreen;
}

namespace kestrova::ai {
class AiChatFeature;
class AiChatPanel;
class AiChatSendFlow;
class AiChatLinkHandler;
class AiChatListActions;
struct AiChatPanelViews;
struct AiChatViewCallbacks;
}  // namespace kestrova::ai

namespace kestrova::platform {
class UrlLauncher;
}

namespace kestrova::app {

// The note → chat map the sensitive-chat follower reads, from the chat's per-note memory.
std::vector<ProviderOverride> aiChatContainerOverrides();

class AiChatWiring {
  public:
    // `root` gives the frame's overlay (made after the home's wiring); `toast` the shell's
    // snackbar.
    AiChatWiring(ProviderContainer& container, std::function<Gtk::Overlay*()> root,
                 std::function<void(const std::string&, bool)> toast);
    ~AiChatWiring();
    AiChatWiring(const AiChatWiring&) = delete;
    AiChatWiring& operator=(const AiChatWiring&) = delete;

    // Fills `aiSurfacesEnabled`, `chatPanel` and `chatClosed`.
    void fillHomeHost(home::HomeHost& host);
    // The home screen whose docked column the panel opens and closes (until it goes).
    void bindHome(home::HomeScreen& screen);
    // Ctrl+J for the drawer where the home screen has no chat column; a clicked reply
    // notification makes the feature when the chat was not opened yet.
    void watchWindow(Gtk::Window& window);
    // The feature, made on first use (the docked column, a launch request, Ctrl+J).
    ai::AiChatFeature& feature();
    // The desktop's URL opener for links in replies (none: only notes open).
    void setUrlLauncher(std::shared_ptr<platform::UrlLauncher> urls) { urls_ = std::move(urls); }

    struct PanelServices;
    // The panel that shows its chat now (mapped), if any.
    PanelServices* shownPanel() const;
    // Lets the palette's setup wizard act on the shown chat (openChatTargetProvider).
    void bindOpenChatTarget();

    struct PanelServices {
        AiChatWiring* wiring = nullptr;
        ai::AiChatPanel* panel = nullptr;
        // Cleared when the panel goes, so a dialog still open over it finds it gone.
        std::shared_ptr<Gtk::Widget*> where;
        std::shared_ptr<ai::AiChatSendFlow> flow;
        std::shared_ptr<ai::AiChatLinkHandler> links;
        // The open conversation's menu.
        std::shared_ptr<ai::AiChatListActions> actions;
    };

  private:
    // Each panel's send flow and link handler, held here while the panel lives (its callbacks
    // only hold them weakly).
    void bindPanelServices(ai::AiChatPanel& panel, ai::AiChatViewCallbacks& callbacks);
    void panelGone(PanelServices* services);
    std::shared_ptr<platform::UrlLauncher> urls_;
    AppChatViewsServices viewServices_;
    std::vector<std::unique_ptr<PanelServices>> panelServices_;
    ProviderContainer& container_;
    std::function<Gtk::Overlay*()> root_;
    std::function<void(const std::string&, bool)> toast_;
    home::HomeScreen* home_ = nullptr;
    void setColumn(bool open);
    bool homeIsWide() const;
    std::unique_ptr<ai::AiChatFeature> feature_;
    bool rootSet_ = false;
    std::vector<ProviderSubscription> subscriptions_;
    sigc::connection keys_;
    sigc::connection resized_;
    sigc::connection replyOpen_;
};

}  // namespace kestrova::app
