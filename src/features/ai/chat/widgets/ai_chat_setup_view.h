// The first-run setup wizard inside the chat panel, in place of the conversation while the chosen
// model cannot answer. It draws the runtime's wizard card over the container's model state and
// hands the chosen model to the panel (the palette's dialog is the same wizard in a window).
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/state/provider_subscription.h"
#include "features/ai/runtime/services/local_ai_setup_wizard_logic.h"
#include "features/ai/runtime/widgets/model_status_widgets.h"

namespace kestrova {
class ProviderContainer;
}

namespace kestrova::ai {

class AiChatSetupView : public Gtk::Box {
  public:
    struct Actions {
        std::function<std::string()> currentModelId;
        std::function<void(const std::string&)> chooseModel;
        std::function<void()> chooseCloud;
        std::function<void()> openChatSettings;
        std::function<void()> close;
        std::function<void(const std::string& message, bool error)> notify;
    };
    AiChatSetupView(ProviderContainer& container, Actions actions);
    ~AiChatSetupView() override;
    void refresh();

  private:
    LocalAiSetupWizardCard::Actions cardActions();
    // The own Ollama server below the card: its address (stored as its own setting) and, once
    // set, the server's models to chat with, for a device that cannot run a model itself.
    void buildServer();
    void refreshServer();

    ProviderContainer& container_;
    Actions actions_;
    Gtk::Box topRow_{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Button close_;
    Gtk::ScrolledWindow scroll_;
    LocalAiSetupWizardCard card_;
    Gtk::Box server_{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Entry address_;
    Gtk::Button connect_{"Connect"};
    Gtk::Label serverSaid_;
    Gtk::Box serverModels_{Gtk::ORIENTATION_VERTICAL, 6};
    std::string serverShown_;
    std::vector<ProviderSubscription> subscriptions_;
    SetupStep step_ = SetupStep::intro;
    std::string shown_;
    // The card chosen here, while the chat is on `pickedFor_`.
    std::optional<std::string> picked_;
    std::string pickedFor_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::ai
