/*
 * Binds the settings row to the account state and runs the flow behind the consent switch. Account
 * changes reach refresh(), which pushes the current values into the row and, while it is open, the
 * usage sheet. A flip in either place goes through switched(), which wraps the entry's ports for
 * switchCloudAi() and ends in another refresh(). Since flows and idle callbacks can outlast the
 * widget, they watch alive_ through weak pointers before touching the entry.
 */
#include "features/ai/cloud/widgets/cloud_ai_settings_entry.h"

#include "design/widgets/dialog_response.h"
#include "features/ai/cloud/widgets/cloud_usage_widgets.h"

namespace kestrova::ai {
namespace {

// A widget that is not in a window yet is its own toplevel, so the cast then gives null.
Gtk::Window* windowOf(Gtk::Widget& context) {
    return dynamic_cast<Gtk::Window*>(context.get_toplevel());
}

// The dialog lives only as long as the returned pointer, so the caller must hold it for as long as
// it is shown.
std::shared_ptr<Gtk::Dialog> modalOver(Gtk::Widget& context, const std::string& title) {
    auto dialog = std::make_shared<Gtk::Dialog>(title, true);
    if (Gtk::Window* parent = windowOf(context); parent != nullptr && parent->get_is_toplevel()) {
        dialog->set_transient_for(*parent);
    }
    dialog->set_resizable(false);
    return dialog;
}

// Shows the account state's value again whatever the flow ended with, so the switch never
// claims an approval the account does not hold.
Task<void> runSwitch(bool on, CloudAiSwitchPorts ports, std::function<void()> after) {
    try {
        auto switching = switchCloudAi(on, std::move(ports));
        co_await std::move(switching);
    } catch (...) {
        after();
        throw;
    }
    after();
}

}  // namespace

Task<bool> askTurnOffCloudAi(Gtk::Widget& context) {
    auto dialog = modalOver(context, "Cloud AI");
    dialog->set_name("ai-cloud-turn-off");
    // The raw pointer avoids a cycle: the dialog owns the question, so a shared pointer in its
    // callback would keep both alive. Yes responds 1 and no 0; closing the window gives a negative
    // GTK response, which also counts as no.
    auto* question = Gtk::make_managed<TurnOffCloudAiQuestion>(
        [raw = dialog.get()](bool yes) { raw->response(yes ? 1 : 0); });
    dialog->get_content_area()->pack_start(*question, Gtk::PACK_SHRINK);
    dialog->get_content_area()->show_all();
    auto responding = design::dialogResponse(dialog.get());
    const int response = co_await std::move(responding);
    dialog->hide();
    co_return response == 1;
}

// The base is constructed before ports_, so ports.scheme is read before the move empties `ports`.
CloudAiSettingsEntry::CloudAiSettingsEntry(CloudAiSettingsEntryPorts ports)
    : CloudAiSettingsRow(ports.scheme, [this](bool on) { switched(on, this); }),
      ports_(std::move(ports)) {
    set_name("settings-cloud-ai-row");
    usageCircle().signal_clicked().connect([this] { openUsageSheet(); });
    if (ports_.account) {
        listener_ = ports_.account->listen([this, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.expired()) {
                refresh();
            }
        });
    }
    refresh();
}

// alive_ is declared last and so destroyed first: callbacks fired while dialog_ is torn down
// already find it expired.
CloudAiSettingsEntry::~CloudAiSettingsEntry() {
    *alive_ = false;
    if (ports_.account) {
        ports_.account->unlisten(listener_);
    }
    if (dialog_) {
        dialog_->hide();
    }
}

void CloudAiSettingsEntry::refresh() {
    // Unset ports differ: without cloudInBuild the build counts as having cloud AI, without
    // cloudAvailable the service counts as unavailable.
    const bool inBuild = !ports_.cloudInBuild || ports_.cloudInBuild();
    const bool available = ports_.cloudAvailable && ports_.cloudAvailable();
    if (!ports_.account) {
        update(false, false, {}, std::nullopt);
        return;
    }
    const auto& snapshot = ports_.account->snapshot();
    update(inBuild, available, ports_.account->serviceStatus(), snapshot);
    if (sheet_ != nullptr) {
        sheet_->update(snapshot);
    }
}

void CloudAiSettingsEntry::openUsageSheet() {
    // dialog_ stays set until the idle step after hiding, so a repeated click cannot open a second
    // sheet.
    if (dialog_ || !ports_.account) {
        return;
    }
    dialog_ = modalOver(*this, "Cloud AI usage");
    dialog_->set_name("ai-cloud-usage-dialog");
    dialog_->set_decorated(false);
    std::weak_ptr<bool> alive = alive_;
    auto close = [this, alive] {
        if (!alive.expired() && dialog_) {
            dialog_->hide();
        }
    };
    // The content area owns the sheet, so sheet_ is cleared together with dialog_. The callback
    // reads sheet_ when it runs, as it is not assigned yet here.
    sheet_ = Gtk::make_managed<CloudUsageSheet>(
        ports_.scheme, [this](bool on) { switched(on, sheet_); }, close);
    dialog_->get_content_area()->pack_start(*sheet_, Gtk::PACK_EXPAND_WIDGET);
    dialog_->get_content_area()->show_all();
    sheet_->update(ports_.account->snapshot());
    dialog_->signal_hide().connect([this, alive] {
        if (alive.expired()) {
            return;
        }
        // Dropped on the next turn: the dialog is still emitting its hide.
        Glib::signal_idle().connect_once([this, alive] {
            // Visibility is checked again because the dialog could have been shown anew before
            // this turn.
            if (!alive.expired() && dialog_ && !dialog_->get_visible()) {
                sheet_ = nullptr;
                dialog_.reset();
            }
        });
    });
    dialog_->signal_response().connect([close](int) { close(); });
    dialog_->show();
}

void CloudAiSettingsEntry::switched(bool on, Gtk::Widget* from) {
    std::weak_ptr<bool> alive = alive_;
    Gtk::Widget& context = from != nullptr ? *from : static_cast<Gtk::Widget&>(*this);
    CloudAiSwitchPorts flow;
    flow.requestConsent = [this, &context]() -> Task<CloudAiConsentOutcome> {
        if (!ports_.requestConsent) {
            // With no consent port the flow gets a failure outcome, not an agreement.
            co_return CloudAiConsentOutcome::backendUnavailable;
        }
        auto asking = ports_.requestConsent(context);
        co_return co_await std::move(asking);
    };
    flow.confirmTurnOff = [this, &context]() -> Task<bool> {
        auto asking =
            ports_.confirmTurnOff ? ports_.confirmTurnOff(context) : askTurnOffCloudAi(context);
        co_return co_await std::move(asking);
    };
    flow.revoke = [this]() -> Task<void> {
        if (ports_.revoke) {
            auto revoking = ports_.revoke();
            co_await std::move(revoking);
        }
    };
    // Holding the account instead of `this` lets the two refreshes run even after the row is gone.
    const auto account = ports_.account;
    flow.refreshConsent = [account] {
        if (account) {
            spawn(account->refreshConsent(), "cloud AI consent");
        }
    };
    flow.refreshSnapshot = [account] {
        if (account) {
            spawn(account->refreshSnapshot(), "cloud AI credits");
        }
    };
    // The row, not the sheet: the sheet may have been closed while the flow waited.
    flow.showError = [this, alive](std::string message) {
        if (!alive.expired() && ports_.showError) {
            ports_.showError(*this, message);
        }
    };
    // alive is tested first, since get_mapped() needs the entry to exist.
    flow.stillShown = [this, alive] { return !alive.expired() && get_mapped(); };
    // On the next turn: a flow that answers at once would otherwise set the switch inside the
    // switch's own signal.
    spawn(runSwitch(on, std::move(flow),
                    [this, alive] {
                        // refresh() also rebuilds the sheet's content, which frees the very switch
                        // that may still be emitting.
                        Glib::signal_idle().connect_once([this, alive] {
                            if (!alive.expired()) {
                                refresh();
                            }
                        });
                    }),
          "cloud AI switch");
}

}  // namespace kestrova::ai
