// Opens links and mail addresses with the desktop's default applications. Only the schemes
// http, https, mailto and file are opened: a link in a note can name any scheme, and handing
// arbitrary schemes to the desktop would let note content start arbitrary handlers.
#pragma once

#include "engine/plugins/platform_types.h"

#include <functional>
#include <string>

namespace kestrova::platform {

class UrlLauncher {
  public:
    static constexpr const char* kServiceName = "kestrova.platform.url_launcher";

    // True when something opened the link; false when the desktop could not.
    using LaunchCallback = std::function<void(PlatformResult<bool>)>;

    virtual ~UrlLauncher() = default;

    // Whether `url` is well formed, has an allowed scheme and the desktop has an application
    // for it.
    virtual bool canLaunch(const std::string& url) const = 0;
    // Errors: "invalid_argument" for a malformed link, "unsupported_scheme" for a scheme that is
    // not allowed.
    virtual void launchUrl(std::string url, LaunchCallback callback) = 0;
};

}  // namespace kestrova::platform
