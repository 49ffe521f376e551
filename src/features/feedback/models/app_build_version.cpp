/*
 * Splits a "version+build" text into its two parts and turns them back into the labels people
 * read. The program's own version takes the same route: its two build constants are joined with
 * "+" and parsed again. The footer and the device block both print the result through label(),
 * each with its own wording when no version is known.
 */
#include "features/feedback/models/app_build_version.h"

#include "core/build_info.h"
#include "core/text/whitespace.h"

namespace kestrova::feedback {

std::optional<AppBuildVersion> AppBuildVersion::parse(std::optional<std::string_view> text) {
    if (!text) {
        return std::nullopt;
    }
    const std::string_view trimmed = text::trim(*text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    const auto plus = trimmed.find('+');
    if (plus == std::string_view::npos) {
        return AppBuildVersion{std::string(trimmed), std::nullopt};
    }
    AppBuildVersion out{std::string(text::trim(trimmed.substr(0, plus))), std::nullopt};
    const std::string_view build = text::trim(trimmed.substr(plus + 1));
    // Nothing but blanks after the "+" counts as no build: "1.4.2+" gives version 1.4.2 and the
    // plain label "1.4.2". An empty build number in builtAppVersion ends here too.
    if (!build.empty()) {
        out.build = std::string(build);
    }
    return out;
}

std::string AppBuildVersion::label() const {
    return build ? version + " (build " + *build + ")" : version;
}

std::optional<AppBuildVersion> builtAppVersion() {
    std::string text = build::kVersion;
    text += "+";
    text += build::kBuildNumber;
    return AppBuildVersion::parse(text);
}

std::string versionFooterText(const std::optional<AppBuildVersion>& app) {
    const std::string name = "Kestrov\u00e1";
    return app ? name + " " + app->label() : name;
}

std::vector<std::string> FeedbackDeviceDetails::lines() const {
    return {
        "App: " + (app ? app->label() : std::string("Unknown")),
        "Platform: " + platform,
        "System: " + system.value_or("Unknown"),
        "Device: Unknown",
        std::string("Signed in: ") + (signedIn ? "Yes" : "No"),
        std::string("Sync: ") + (syncing ? "On" : "Off"),
    };
}

}  // namespace kestrova::feedback
