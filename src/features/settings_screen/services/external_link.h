// openExternalLink: the one way the app opens a web page for the user. Only http and https
// addresses with a host are handed to the desktop's URL opener (this platform has no in-app
// browser view); anything else, an opener that reports failure or one that throws ends in the
// toast "Unable to open <address>." while the caller is still shown. Never fails toward it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kestrova::settings {

// Opens `address` and calls back whether something opened it.
using UrlOpener = std::function<void(const std::string& address, std::function<void(bool)>)>;

// "http://…" or "https://…" (scheme in any case) with a host.
bool isWebAddress(std::string_view address);
std::string unableToOpenMessage(std::string_view address);

// `alive` expires with the calling view: no toast after it is gone.
void openExternalLink(const std::string& address, const UrlOpener& opener,
                      std::function<void(const std::string& message)> showError,
                      std::weak_ptr<void> alive);

}  // namespace kestrova::settings
