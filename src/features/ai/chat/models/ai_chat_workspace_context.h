// What the chat knows of the editor around it: whether the window is a desktop workspace and
// which notes its panes show; and a note the user handed the chat as context, with the label
// the composer shows for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::ai {

struct AiChatWorkspaceContext {
    bool isDesktop = false;
    std::vector<std::int64_t> openThoughtIds;
    friend bool operator==(const AiChatWorkspaceContext&, const AiChatWorkspaceContext&) = default;
};

struct AiThoughtContextAttachment {
    std::int64_t thoughtId = 0;
    std::string label;
    std::string excerpt;
    friend bool operator==(const AiThoughtContextAttachment&,
                           const AiThoughtContextAttachment&) = default;
};

// What the label of a context note is made from; nothing while the note is not loaded.
struct AiThoughtLabelSource {
    std::string title;
    std::optional<std::string> preview;
    std::string body;
};

inline constexpr std::size_t kThoughtContextLabelLimit = 44;

// The title when set; else the preview (the body when there is no preview) with white-space runs
// collapsed, cut to 44 characters plus "…" from 45 on; "Thought <id>" when that is empty.
std::string thoughtContextLabel(std::int64_t thoughtId,
                                const std::optional<AiThoughtLabelSource>& note);

}  // namespace kestrova::ai
