// Opens allowed links with the desktop's default application. The desktop calls are hooks so
// that tests see what would be opened without starting a browser.
#pragma once

#include "engine/plugins/url_launcher.h"

#include <functional>
#include <string>

typedef struct _GtkWidget GtkWidget;

namespace kestrova::platform::plugin {

// A link that passed the checks, with its scheme in lower case.
struct CheckedUrl {
    std::string url;
    std::string scheme;
};

// Accepts well-formed http, https, mailto and file links (a file link names a local path) and
// rejects everything else with "invalid_argument" or "unsupported_scheme".
PlatformResult<CheckedUrl> checkLaunchableUrl(const std::string& url);

class DesktopUrlLauncher final : public UrlLauncher {
  public:
    struct Hooks {
        // Opens the link; false (with a reason) when the desktop could not.
        std::function<bool(const std::string& url, std::string& failure)> open;
        // Whether the desktop has an application for the scheme.
        std::function<bool(const std::string& scheme)> hasHandler;
    };

    // `view` is the engine view whose window becomes the parent of what opens (may be null).
    explicit DesktopUrlLauncher(GtkWidget* view, Hooks hooks = {});
    ~DesktopUrlLauncher() override;
    DesktopUrlLauncher(const DesktopUrlLauncher&) = delete;
    DesktopUrlLauncher& operator=(const DesktopUrlLauncher&) = delete;

    bool canLaunch(const std::string& url) const override;
    void launchUrl(std::string url, LaunchCallback callback) override;

  private:
    bool openWithDesktop(const std::string& url, std::string& failure) const;

    GtkWidget* view_;  // weak: cleared when the view is destroyed
    Hooks hooks_;
};

}  // namespace kestrova::platform::plugin
