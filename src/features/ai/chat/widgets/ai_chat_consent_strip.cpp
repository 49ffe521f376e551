#include "features/ai/chat/widgets/ai_chat_consent_strip.h"

#include <glibmm/main.h>

#include "features/ai/cloud/widgets/cloud_usage_widgets.h"

namespace kestrova::ai {

AiChatConsentStrip::AiChatConsentStrip(Switch onSwitch)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), onSwitch_(std::move(onSwitch)) {
    set_name("ai-chat-consent-row");
    set_margin_start(12);
    set_margin_end(12);
    set_margin_bottom(4);
    row_ = std::make_unique<CloudConsentRow>(false, [this](bool on) {
        if (!switching_) {
            spawn(switchTo(on), "cloud AI consent switch");
        }
    });
    pack_start(*row_, Gtk::PACK_SHRINK);
    row_->show_all();
    set_no_show_all(true);
    hide();
}

AiChatConsentStrip::~AiChatConsentStrip() {
    *alive_ = false;
}

void AiChatConsentStrip::update(bool wanted, const std::optional<AiConsentStatus>& consent) {
    // Without a consent state on the backend there is nothing the switch could change.
    const bool shown = wanted && consent && consent->serviceReady && onSwitch_;
    approved_ = isCloudAiConsentApproved(consent);
    if (!switching_) {
        row_->setApproved(approved_);
    }
    set_visible(shown);
}

Task<void> AiChatConsentStrip::switchTo(bool on) {
    const auto alive = alive_;
    switching_ = true;
    try {
        auto switching = onSwitch_(on);
        co_await std::move(switching);
    } catch (...) {
        // A failed withdrawal leaves the account as it was; the switch shows that below.
    }
    if (!*alive) {
        co_return;
    }
    // Settled after the switch's own change has gone by: a switch set inside its own change
    // handler reports the setting again as the user's.
    Glib::signal_idle().connect_once([this, alive] {
        if (*alive) {
            switching_ = false;
            row_->setApproved(approved_);
        }
    });
}

}  // namespace kestrova::ai
