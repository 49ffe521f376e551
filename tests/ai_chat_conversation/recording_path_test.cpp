// What a voice recorder's answer turns into: a local path or nothing.
#include <gtest/gtest.h>

#include "features/ai/chat/logic/ai_recording_file_path.h"

namespace kestrova::ai {
namespace {

TEST(RecordingFilePath, PathsUrisAndOtherSchemes) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"", std::nullopt},
        {"/home/ada/voice.m4a", "/home/ada/voice.m4a"},
        {"relative/voice.m4a", "relative/voice.m4a"},
        {"file:///tmp/voice%20note.m4a", "/tmp/voice note.m4a"},
        {"FILE:///tmp/a.m4a", "/tmp/a.m4a"},
        {"content://media/external/audio/12", std::nullopt},
        {"https://example.com/a.m4a", std::nullopt},
        // A file URI naming another machine is no local file.
        {"file://server/share/a.m4a", std::nullopt},
    };
    for (const auto& [result, path] : cases) {
        EXPECT_EQ(recordingFilePath(result), path) << result;
    }
}

}  // namespace
}  // namespace kestrova::ai
