// The system's descriptive name with version ("Debian GNU/Linux 12 (bookworm)"), read from the
// os-release record. Shown in feedback mails and sent in error reports' device record.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::feedback {

struct FeedbackSystemInfo {
    std::optional<std::string> osVersion;  // none: the system could not be described
};

// PRETTY_NAME of an os-release text (quotes and escapes removed), or none.
std::optional<std::string> prettyNameFromOsRelease(std::string_view text);

// Reads /etc/os-release, else /usr/lib/os-release. Never throws: a missing or unreadable
// record gives the empty value.
FeedbackSystemInfo loadFeedbackSystemInfo(
    const std::filesystem::path& primary = "/etc/os-release",
    const std::filesystem::path& fallback = "/usr/lib/os-release");

}  // namespace kestrova::feedback
