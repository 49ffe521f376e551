// The sensitive-notes lock in the app: the vault checks the PIN store, the page of
// "/sensitive-settings" with the settings' link cards and toasts, and the master-password flow
// over the cloud account and the sync engine's password service.
#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/state/provider_container.h"

namespace kestrova::cloud_account {
class CloudAccount;
}
namespace kestrova::cloud_sync {
class AppSyncEngine;
}

namespace kestrova {

std::vector<ProviderOverride> sensitiveContainerOverrides();

// `frame` is the toast layer (null before it exists).
void installSensitiveScreens(ProviderContainer& container,
                             std::shared_ptr<cloud_account::CloudAccount> account,
                             std::shared_ptr<cloud_sync::AppSyncEngine> engine,
                             std::function<Gtk::Widget*()> frame);
void removeSensitiveScreens();

// The header's eye while sensitive notes are shown (its menu hides them), in a slot that keeps
// the eye's own hidden state when the header shows what it packs.
std::unique_ptr<Gtk::Widget> sensitiveHeaderEye(ProviderContainer& container);

}  // namespace kestrova
