// The local file a voice recorder's answer names: a path as it is, a file URI as its path, and
// nothing for an empty answer or a URI of any other scheme (the recording cannot be read).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrova::ai {

std::optional<std::string> recordingFilePath(std::string_view recorderResult);

}  // namespace kestrova::ai
