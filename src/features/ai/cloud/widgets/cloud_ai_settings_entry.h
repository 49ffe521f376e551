// The cloud AI row of the settings bound to the account state: it follows every change of the
// state (hidden without a snapshot), runs the switch flow, and opens the usage sheet from its
// circle, whose consent row switches through the same flow.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/dialog.h>

#include <functional>
#include <memory>
#include <string>

#include "core/async/task.h"
#include "design/color_scheme.h"
#include "features/ai/cloud/services/cloud_ai_account.h"
#include "features/ai/cloud/services/cloud_ai_account_state.h"
#include "features/ai/cloud/widgets/cloud_account_widgets.h"

namespace kestrova::ai {

class CloudUsageSheet;

struct CloudAiSettingsEntryPorts {
    std::shared_ptr<CloudAiAccountState> account;
    std::function<bool()> cloudInBuild;    // cloudAiBuildEnabledProvider
    std::function<bool()> cloudAvailable;  // cloudAiAvailableProvider
    design::ColorScheme scheme;
    // The consent notice and the recorded agreement, shown over `context`'s window.
    std::function<Task<CloudAiConsentOutcome>(Gtk::Widget& context)> requestConsent;
    // "Turn off cloud AI?": true for "Turn off". Empty: the question dialog of this module.
    std::function<Task<bool>(Gtk::Widget& context)> confirmTurnOff;
    std::function<Task<void>()> revoke;
    std::function<void(Gtk::Widget& context, const std::string& message)> showError;
};

class CloudAiSettingsEntry : public CloudAiSettingsRow {
  public:
    explicit CloudAiSettingsEntry(CloudAiSettingsEntryPorts ports);
    ~CloudAiSettingsEntry() override;

    // The usage sheet while it is open (tests), else null.
    CloudUsageSheet* usageSheet() const { return sheet_; }
    Gtk::Dialog* usageDialog() const { return dialog_.get(); }
    void openUsageSheet();
    // Shows the account state's values again.
    void refresh();

  private:
    void switched(bool on, Gtk::Widget* from);

    CloudAiSettingsEntryPorts ports_;
    std::size_t listener_ = 0;
    std::shared_ptr<Gtk::Dialog> dialog_;
    CloudUsageSheet* sheet_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// "Turn off cloud AI?" as a modal dialog over `context`'s window: true for "Turn off".
Task<bool> askTurnOffCloudAi(Gtk::Widget& context);

}  // namespace kestrova::ai
