// The transcription service on a desktop without a recogniser, its answer format, and the text
// helpers the voice flows share.
#include <gtest/gtest.h>

#include "core/async/run_until_complete.h"
#include "core/async/timer.h"
#include "features/composer/services/voice_note_transcription_service.h"

namespace kestrova::composer {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Gives the transcription service canned answers through its invoker, the function that receives a
// method name and JSON arguments and returns JSON. The tests check what the service asks for, how
// it reads the reply and which error each bad reply becomes; the last one covers plain text
// helpers. Each call runs to its end inside runUntilComplete, so errors surface as ordinary
// exceptions at that line.
TranscriptionInvoker answering(json value) {
    return [value](std::string, json) -> Task<json> { co_return value; };
}

TEST(Transcription, UnavailableHereAndWithoutAHandlerTheCallFails) {
    // Built without an invoker: availability is still answered, but a transcription has nobody to
    // ask and must throw.
    const VoiceNoteTranscriptionService service;
    const auto availability = service.checkAvailability("en-US");
    EXPECT_FALSE(availability.isAvailable);
    EXPECT_EQ(availability.code, "platform_unavailable");
    EXPECT_EQ(availability.message, "Coming soon to Linux");
    try {
        runUntilComplete(service.transcribeLocalFile("/tmp/a.m4a", "en-US"));
        FAIL() << "expected the missing handler";
    } catch (const TranscriptionPlatformError& e) {
        EXPECT_EQ(e.code, "missing handler");
    }
}

TEST(Transcription, AnswersAreReadByTheirFormat) {
    std::string askedMethod;
    json askedArgs;
    // Captures the two locals by reference, which holds because the call finishes before they go
    // out of scope.
    const VoiceNoteTranscriptionService service([&](std::string method, json args) -> Task<json> {
        askedMethod = method;
        askedArgs = args;
        co_return json{
            {"text", "  Buy milk. Then call Anna\n"},
            {"segments", json::array({"loose text", {{"text", " buy "}, {"startSeconds", 0.5}}})},
            {"localeIdentifier", " en-US "}};
    });
    const auto result = runUntilComplete(service.transcribeLocalFile("/tmp/v.m4a", "en-US"));
    EXPECT_EQ(askedMethod, "transcribeLocalFile");
    EXPECT_EQ(askedArgs, (json{{"filePath", "/tmp/v.m4a"}, {"localeIdentifier", "en-US"}}));
    EXPECT_EQ(result.text, "Buy milk. Then call Anna");
    // The bare string in the list is skipped without an error and only the object becomes a
    // segment, its text trimmed.
    ASSERT_EQ(result.segments.size(), 1u);
    EXPECT_EQ(result.segments[0].text, "buy");
    EXPECT_EQ(result.localeIdentifier, "en-US");
    // The headline ends at the first full stop, which is dropped.
    EXPECT_EQ(transcriptHeadlineOf(result.text), "Buy milk");

    // Stricter than the skipped string above: an object whose startSeconds is text instead of a
    // number fails the whole answer.
    const VoiceNoteTranscriptionService badType(
        answering(json{{"segments", json::array({{{"startSeconds", "0"}}})}}));
    EXPECT_THROW(runUntilComplete(badType.transcribeLocalFile("/a", "en")), TranscriptionTypeError);
    // A JSON null counts as no answer and gets its own code.
    const VoiceNoteTranscriptionService empty(answering(nullptr));
    try {
        runUntilComplete(empty.transcribeLocalFile("/a", "en"));
        FAIL();
    } catch (const TranscriptionPlatformError& e) {
        EXPECT_EQ(e.code, "empty_response");
    }
}

TEST(Transcription, ASilentRecogniserTimesOut) {
    const VoiceNoteTranscriptionService service(
        [](std::string, json) -> Task<json> {
            // Six times the 50 ms limit passed below, so the timeout comes first by a wide margin.
            co_await delay(300ms);
            co_return json::object();
        },
        50ms);
    try {
        runUntilComplete(service.transcribeLocalFile("/a", "en"));
        FAIL();
    } catch (const TranscriptionPlatformError& e) {
        EXPECT_EQ(e.code, "transcription_timeout");
        EXPECT_STREQ(e.what(), "Voice note transcription timed out. Try again.");
    }
    // The late answer arrives and is dropped.
    runUntilComplete([]() -> Task<void> { co_await delay(400ms); }());
}

TEST(Transcription, PathsHeadlinesAndParagraphs) {
    // A file URL loses its scheme, a web address gives nothing, and a plain path is only trimmed.
    EXPECT_EQ(localTranscriptionPath("file:///tmp/voice-note-1.m4a"), "/tmp/voice-note-1.m4a");
    EXPECT_EQ(localTranscriptionPath("https://example.com/a.m4a"), std::nullopt);
    EXPECT_EQ(localTranscriptionPath(" /tmp/a.m4a "), "/tmp/a.m4a");
    EXPECT_EQ(localTranscriptionPath("  "), std::nullopt);

    // Cutting at this full stop would leave an empty headline, so the text comes back whole.
    EXPECT_EQ(transcriptHeadlineOf(". and then"), ". and then");
    EXPECT_EQ(transcriptHeadlineOf("first line\r\nsecond"), "first line");
    EXPECT_EQ(transcriptHeadlineOf("   "), std::nullopt);

    // Only a blank line, or one of spaces alone, separates paragraphs; a single line break stays
    // inside its paragraph.
    EXPECT_EQ(transcriptParagraphs("one\n\n  \n two"), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(transcriptParagraphs("a\nb"), (std::vector<std::string>{"a\nb"}));
    EXPECT_TRUE(transcriptParagraphs(std::nullopt).empty());
    EXPECT_TRUE(transcriptParagraphs(" \n\n ").empty());
}

}  // namespace
}  // namespace kestrova::composer
