/*
 * Finds the system's descriptive name in an os-release record, scanning line by line and undoing
 * quotes and escapes. The loader passes it the first of two files that can be read.
 */
#include "features/feedback/services/feedback_system_info.h"

#include "core/platform/atomic_file.h"
#include "core/text/whitespace.h"

namespace kestrova::feedback {

std::optional<std::string> prettyNameFromOsRelease(std::string_view text) {
    std::size_t start = 0;
    while (start <= text.size()) {
        // The last line may lack a "\n": `end` is then the text's size, and `start` moves one past
        // it, which ends the loop.
        const auto end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text::trim(text.substr(start, end - start));
        start = end + 1;
        constexpr std::string_view key = "PRETTY_NAME=";
        if (!line.starts_with(key)) {
            continue;
        }
        std::string_view value = line.substr(key.size());
        // The size check keeps a lone quote from matching itself as both ends.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        // Shell-style escapes of the record: \" \\ \$ \`.
        std::string out;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size()) {
                ++i;
            }
            out += value[i];
        }
        const std::string_view trimmed = text::trim(out);
        // The first PRETTY_NAME line decides, even when its value is blank.
        if (trimmed.empty()) {
            return std::nullopt;
        }
        return std::string(trimmed);
    }
    return std::nullopt;
}

FeedbackSystemInfo loadFeedbackSystemInfo(const std::filesystem::path& primary,
                                          const std::filesystem::path& fallback) {
    for (const auto& path : {primary, fallback}) {
        try {
            // A file that was read settles the answer, even without a name in it; the fallback
            // serves only when the first is missing or throws.
            if (const auto text = readFileIfExists(path)) {
                return FeedbackSystemInfo{prettyNameFromOsRelease(*text)};
            }
        } catch (...) {
        }
    }
    return {};
}

}  // namespace kestrova::feedback
