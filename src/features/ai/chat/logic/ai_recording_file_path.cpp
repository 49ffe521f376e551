#include "features/ai/chat/logic/ai_recording_file_path.h"

#include <glib.h>

#include <memory>

namespace kestrova::ai {

std::optional<std::string> recordingFilePath(std::string_view recorderResult) {
    if (recorderResult.empty()) {
        return std::nullopt;
    }
    // GLib needs a terminated string, which a string_view does not guarantee.
    const std::string text(recorderResult);
    const std::unique_ptr<char, decltype(&g_free)> scheme(g_uri_parse_scheme(text.c_str()),
                                                          &g_free);
    if (!scheme) {
        return text;
    }
    if (g_ascii_strcasecmp(scheme.get(), "file") != 0) {
        return std::nullopt;
    }
    // A file URI with a host, or one that does not decode, names no local file.
    char* host = nullptr;
    const std::unique_ptr<char, decltype(&g_free)> path(
        g_filename_from_uri(text.c_str(), &host, nullptr), &g_free);
    // GLib allocates the host separately, so it needs its own owner; this must follow the call
    // that fills it.
    const std::unique_ptr<char, decltype(&g_free)> hostName(host, &g_free);
    if (!path || (hostName && *hostName != '\0' && g_ascii_strcasecmp(host, "localhost") != 0)) {
        return std::nullopt;
    }
    return std::string(path.get());
}

}  // namespace kestrova::ai
