// The AI chat inside the home screen: owns the one feature state and makes the panels that draw
// it (the docked right column, the drawer of narrow windows, a full page, the AI sheet), the reply
// notice overlay, and the services the placed views call (`AiChatViewCallbacks`).
#pragma once

#include <gtkmm/overlay.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "features/ai/chat/presentation/ai_chat_feature_state.h"
#include "features/ai/chat/widgets/ai_chat_view_slot.h"

namespace kestrova {
class ProviderContainer;
}

namespace kestrova::ai {

class AiChatPanel;
class AiChatScrollOffsets;
class AiReplyNoticeView;

enum class AiChatHostKind { docked, drawer, page, sheet };

struct AiChatFeatureOptions {
    AiChatPanelViews views{};
    // Closes the home's AI surface (the docked column).
    std::function<void()> onClose{};
    // Reveals the docked column.
    std::function<void()> openAiSurface{};
    // Hides the docked column only (the note's AI sheet takes the chat over).
    std::function<void()> closeDockedColumn{};
    std::function<void(std::int64_t thoughtId)> openThought{};
    std::function<void(const std::string& message, bool isError)> toast{};
    std::function<bool()> wideLayout{};
    // The app's settings route.
    std::function<void()> openAppSettings{};
    std::function<void(const std::string& uri)> openLink{};
    // Last say over a panel's view callbacks (the app binds its send flow and link handler).
    std::function<void(AiChatPanel& panel, AiChatViewCallbacks& callbacks)> adjustCallbacks{};
};

class AiChatFeature {
  public:
    AiChatFeature(ProviderContainer& container, AiChatFeatureOptions options);
    ~AiChatFeature();
    AiChatFeature(const AiChatFeature&) = delete;
    AiChatFeature& operator=(const AiChatFeature&) = delete;

    std::unique_ptr<AiChatPanel> makePanel(AiChatHostKind kind, std::function<void()> onClose = {},
                                           std::string closeTooltip = {});
    // The window's root overlay: notices, the drawer and the full page go there.
    void setRootOverlay(Gtk::Overlay* overlay);

    // The home switched between its desktop and narrow layouts.
    void setWideLayout(bool wide);
    void toggleDrawer();
    bool drawerOpen() const { return drawer_ != nullptr; }
    void openPage();
    void closePage();
    bool pageOpen() const { return page_ != nullptr; }

    AiChatFeatureState& state() { return *state_; }
    ProviderContainer& container() { return container_; }
    const AiChatFeatureOptions& options() const { return options_; }
    std::shared_ptr<AiChatSessionController> controller() const;
    std::shared_ptr<AiChatScrollOffsets> scrollOffsets() const;
    AiReplyNoticeView& notices() { return *notices_; }

    // What "send" does with the composer's text; the default submits it to the controller.
    std::function<void(std::shared_ptr<AiChatSessionController>, std::string)> send;
    AiChatViewCallbacks callbacksFor(AiChatPanel& panel);
    void newChat();
    void openConversation(const std::string& conversationId);
    void focusComposer();

    // Panels follow the page cover and each other's composers.
    void addPanel(AiChatPanel* panel) { panels_.insert(panel); }
    void removePanel(AiChatPanel* panel) { panels_.erase(panel); }
    // A panel came on screen: the note's sheet and the home's column or drawer never show the
    // chat side by side, the one shown last stays.
    void panelShown(const AiChatPanel& panel);

  private:
    void coverChanged();

    ProviderContainer& container_;
    AiChatFeatureOptions options_;
    std::shared_ptr<AiReplyNoticeView> notices_;
    std::unique_ptr<AiChatFeatureState> state_;
    std::shared_ptr<AiChatHandle> handle_ = std::make_shared<AiChatHandle>();
    bool wide_ = true;
    Gtk::Overlay* root_ = nullptr;
    std::unique_ptr<Gtk::Widget> drawer_;
    std::unique_ptr<Gtk::Widget> page_;
    std::set<AiChatPanel*> panels_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::ai
