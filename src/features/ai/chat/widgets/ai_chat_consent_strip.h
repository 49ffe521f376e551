// The cloud consent row under the chat panel's header: "Cloud AI" with the account's approval and
// a switch. It shows while a cloud model would answer and the backend keeps a consent state;
// switching goes through the panel's send flow (the same consent sheet as the send gate), and the
// switch settles back to the account's value once the flow ends, so a declined sheet leaves it
// off.
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/async/task.h"
#include "features/ai/cloud/models/cloud_account_values.h"

namespace kestrova::ai {

class CloudConsentRow;

class AiChatConsentStrip : public Gtk::Box {
  public:
    using Switch = std::function<Task<void>(bool on)>;
    explicit AiChatConsentStrip(Switch onSwitch);
    ~AiChatConsentStrip() override;

    // `wanted`: a cloud model answers here and cloud AI is available.
    void update(bool wanted, const std::optional<AiConsentStatus>& consent);
    bool approved() const { return approved_; }
    bool switching() const { return switching_; }

  private:
    Task<void> switchTo(bool on);

    Switch onSwitch_;
    std::unique_ptr<CloudConsentRow> row_;
    bool approved_ = false;
    bool switching_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::ai
