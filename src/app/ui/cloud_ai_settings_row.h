// The settings' cloud AI row over the app's cloud AI account: switching it on shows the chat's
// own consent notice and records the agreement exactly as the chat's send gate does.
#pragma once

#include <gtkmm/widget.h>

#include <memory>

#include "core/state/provider_container.h"
#include "features/settings_screen/services/external_link.h"

namespace kestrova::app {

// None when the container has no cloud AI account (tests that leave it out).
std::unique_ptr<Gtk::Widget> makeCloudAiSettingsRow(ProviderContainer& container,
                                                    settings::UrlOpener openUrl);

}  // namespace kestrova::app
