// The app's version as the feedback mail and the settings footer show it, and the block of
// device details a feedback mail may carry.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::feedback {

struct AppBuildVersion {
    std::string version;               // "1.4.2"
    std::optional<std::string> build;  // "57"

    // "1.4.2+57" -> {1.4.2, 57}; splits at the first "+", trims both parts; none when empty.
    static std::optional<AppBuildVersion> parse(std::optional<std::string_view> text);
    // "1.4.2 (build 57)", or the version alone.
    std::string label() const;
    bool operator==(const AppBuildVersion&) const = default;
};

// The version this program was built as ("<version>+<build number>").
std::optional<AppBuildVersion> builtAppVersion();

// The settings page's last line: the product's written name, then the version's label when known.
std::string versionFooterText(const std::optional<AppBuildVersion>& app);

struct FeedbackDeviceDetails {
    std::optional<AppBuildVersion> app;
    std::string platform = "Linux";
    std::optional<std::string> system;
    bool signedIn = false;
    bool syncing = false;

    // The six lines of the block: App, Platform, System, Device, Signed in, Sync.
    std::vector<std::string> lines() const;
};

}  // namespace kestrova::feedback
