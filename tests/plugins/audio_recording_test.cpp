// Recording through GStreamer with a test-tone source: the files are real, decodable and as long
// as the time spent recording; levels arrive while recording; errors leave the recorder idle.
#include "audio_recording/gst_audio_recorder.h"
#include "plugin_test_support.h"

#include <gst/gst.h>

#include <sys/stat.h>

namespace kestrova::platform::plugin {
namespace {

using test::Captured;
using namespace std::chrono_literals;

// Records a generated tone and judges each finished file by playing it back through a separate
// GStreamer pipeline. The fixture turns the recorder's callback-style calls into blocking ones, so
// a test reads in order: start, pump the main loop for as long as sound is wanted, stop, decode.
// Each test gets a new fixture with its own recorder and temporary folder, so no recording carries
// over. Duration limits are wide because pumping and pipeline start-up take varying time. The last
// test builds its own recorders to compare a working, a missing and the machine's default source.
struct Decoded {
    bool ok = false;
    double seconds = 0;
    std::string error;
};

// Plays the file through the installed decoders as fast as they go.
Decoded decode(const std::string& path) {
    Decoded result;
    GstElement* player = gst_element_factory_make("playbin", nullptr);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    // With sync off the sink does not wait for the clock, so checking a file does not cost its
    // playing time.
    g_object_set(sink, "sync", FALSE, nullptr);
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    // The player takes over the sink's floating reference, which is why only the player is
    // released at the end.
    g_object_set(player, "uri", uri, "audio-sink", sink, nullptr);
    g_free(uri);
    GstBus* bus = gst_element_get_bus(player);
    gst_element_set_state(player, GST_STATE_PLAYING);
    for (;;) {
        // The limit of ten seconds applies to each wait, not to the whole playback. Messages
        // outside the filter are dropped while waiting.
        GstMessage* msg = gst_bus_timed_pop_filtered(
            bus, 10 * GST_SECOND,
            GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR | GST_MESSAGE_ASYNC_DONE));
        if (!msg) {
            result.error = "timed out";
            break;
        }
        const auto type = GST_MESSAGE_TYPE(msg);
        // Async-done means the file is prerolled, the earliest point where its duration can be
        // asked for. It is not an end state, so the loop goes on to end-of-stream or an error.
        if (type == GST_MESSAGE_ASYNC_DONE) {
            gint64 duration = 0;
            if (gst_element_query_duration(player, GST_FORMAT_TIME, &duration)) {
                // GStreamer counts in nanoseconds: 700000000 becomes 0.7. The cast keeps the
                // fraction that integer division would lose. If the query fails, seconds stays 0
                // and the lower bounds in the tests catch it.
                result.seconds = double(duration) / GST_SECOND;
            }
        } else if (type == GST_MESSAGE_ERROR) {
            GError* error = nullptr;
            gst_message_parse_error(msg, &error, nullptr);
            result.error = error ? error->message : "error";
            g_clear_error(&error);
        } else {
            // Given the filter, only end-of-stream is left here, so ok means that the whole file
            // was decoded.
            result.ok = true;
        }
        gst_message_unref(msg);
        if (type != GST_MESSAGE_ASYNC_DONE)
            break;
    }
    // An element has to be back in the NULL state before its last reference is dropped.
    gst_element_set_state(player, GST_STATE_NULL);
    gst_object_unref(bus);
    gst_object_unref(player);
    return result;
}

// A missing file gives -1, which differs from the 0 of an empty one. The cancel and busy tests use
// this to prove that no file is there.
off_t fileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

class AudioRecordingTest : public ::testing::Test {
  protected:
    // audiotestsrc is GStreamer's built-in tone generator, so these tests need no microphone.
    GstAudioRecorder recorder{{"audiotestsrc", 5000ms}};
    test::TempDir dir;

    // Only the path is set; everything else keeps the defaults of RecordingConfig.
    PlatformResult<RecordingStarted> start(const std::string& name) {
        RecordingConfig config;
        config.path = dir.file(name);
        Captured<PlatformResult<RecordingStarted>> started;
        recorder.start(config, started.callback());
        return started.wait();
    }
    PlatformResult<std::optional<std::string>> stop() {
        Captured<PlatformResult<std::optional<std::string>>> stopped;
        recorder.stop(stopped.callback());
        return stopped.wait();
    }
    // Pause, resume and cancel share one signature, so a pointer to the interface's member lets
    // one helper drive all three.
    PlatformStatus call(void (AudioRecorder::*op)(AudioRecorder::StatusCallback)) {
        Captured<PlatformStatus> done;
        (recorder.*op)(done.callback());
        return done.wait();
    }
};

TEST_F(AudioRecordingTest, RecordsADecodableM4aFileWithLevels) {
    ASSERT_FALSE(recorder.supportedContainers().empty());
    // The m4a assertions below hold only if m4a is the first container listed, so the test is
    // skipped elsewhere.
    if (recorder.supportedContainers().front() != AudioContainer::m4a) {
        GTEST_SKIP() << "no AAC encoder installed";
    }
    std::vector<AudioLevel> levels;
    // The callback writes into levels by reference. Locals are destroyed in reverse order, so the
    // subscription goes before the vector does.
    auto subscription = recorder.onLevel(50ms, [&](AudioLevel l) { levels.push_back(l); });

    auto started = start("voice-note-1.m4a");
    ASSERT_TRUE(started.ok()) << started.error().message;
    EXPECT_EQ(started.value().container, AudioContainer::m4a);
    EXPECT_EQ(started.value().path, dir.file("voice-note-1.m4a"));
    EXPECT_EQ(recorder.state(), RecorderState::recording);
    // At one reading per 50 ms, 700 ms has room for about 14. The check below asks for 4, which
    // allows for start-up and a slow machine.
    test::pump(700ms);

    auto stopped = stop();
    ASSERT_TRUE(stopped.ok()) << stopped.error().message;
    ASSERT_EQ(stopped.value(), dir.file("voice-note-1.m4a"));
    EXPECT_EQ(recorder.state(), RecorderState::idle);
    EXPECT_GT(fileSize(*stopped.value()), 1000);
    auto decoded = decode(*stopped.value());
    EXPECT_TRUE(decoded.ok) << decoded.error;
    // About 0.7 s was recorded. The lower bound catches a truncated file, the upper one wrong
    // timestamps.
    EXPECT_GT(decoded.seconds, 0.4);
    EXPECT_LT(decoded.seconds, 2.0);

    ASSERT_GE(levels.size(), 4u) << "readings about every 50 ms";
    EXPECT_GT(levels.back().current, -20.0) << "the test tone is loud";
    EXPECT_LE(levels.back().current, 0.5);
    // The max field is a running peak, so it may stay level or rise from one reading to the next
    // but never fall.
    for (std::size_t i = 1; i < levels.size(); ++i)
        EXPECT_GE(levels[i].max, levels[i - 1].max);
}

TEST_F(AudioRecordingTest, EveryAvailableContainerWritesAFileOfItsKind) {
    // Only the file name differs between rounds, so its extension is what selects the container.
    // The same recorder serves every round, which also shows that stop leaves it ready for another
    // start.
    for (AudioContainer container : recorder.supportedContainers()) {
        const std::string name = std::string("note.") + audioContainerExtension(container);
        auto started = start(name);
        ASSERT_TRUE(started.ok()) << name << ": " << started.error().message;
        EXPECT_EQ(started.value().container, container);
        test::pump(300ms);
        auto stopped = stop();
        ASSERT_TRUE(stopped.ok()) << name << ": " << stopped.error().message;
        auto decoded = decode(dir.file(name));
        EXPECT_TRUE(decoded.ok) << name << ": " << decoded.error;
    }
}

TEST_F(AudioRecordingTest, PausedTimeIsLeftOutOfTheFile) {
    auto started = start("paused.m4a");
    ASSERT_TRUE(started.ok()) << started.error().message;
    // The clock starts once recording has begun and is read after stop, so wall covers both
    // recorded parts and the pause.
    const auto begin = std::chrono::steady_clock::now();
    test::pump(400ms);
    ASSERT_TRUE(call(&AudioRecorder::pause).ok());
    EXPECT_EQ(recorder.state(), RecorderState::paused);
    test::pump(800ms);
    ASSERT_TRUE(call(&AudioRecorder::resume).ok());
    EXPECT_EQ(recorder.state(), RecorderState::recording);
    test::pump(400ms);
    auto stopped = stop();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    ASSERT_TRUE(stopped.ok()) << stopped.error().message;
    auto decoded = decode(*stopped.value());
    ASSERT_TRUE(decoded.ok) << decoded.error;
    // Two parts of 400 ms make about 0.8 s of sound, so 0.6 leaves some slack.
    EXPECT_GT(decoded.seconds, 0.6);
    // With wall at about 1.6 s the limit is 1.1 s: a file of 0.8 s passes, one that kept the pause
    // would be near 1.6 s and fail. Measuring wall lets the limit grow with a slow machine.
    EXPECT_LT(decoded.seconds, wall - 0.5) << "the 0.8 s pause is not in the file";
}

TEST_F(AudioRecordingTest, CancelDeletesTheFileAndStopWhenIdleAnswersNothing) {
    auto started = start("cancelled.m4a");
    ASSERT_TRUE(started.ok());
    test::pump(200ms);
    ASSERT_TRUE(call(&AudioRecorder::cancel).ok());
    EXPECT_EQ(recorder.state(), RecorderState::idle);
    EXPECT_EQ(fileSize(started.value().path), -1);

    // Stopping an idle recorder succeeds with an empty optional, while pausing or resuming one is
    // an error. Callers must therefore check for a path even when the result is ok.
    auto stopped = stop();
    ASSERT_TRUE(stopped.ok());
    EXPECT_EQ(stopped.value(), std::nullopt);
    EXPECT_EQ(call(&AudioRecorder::pause).error().code, "invalid_state");
    EXPECT_EQ(call(&AudioRecorder::resume).error().code, "invalid_state");
}

TEST_F(AudioRecordingTest, OneRecordingAtATime) {
    ASSERT_TRUE(start("one.m4a").ok());
    auto second = start("two.m4a");
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error().code, "busy");
    // The first recording must survive the refused second start, and the refusal must not have
    // created the second file.
    ASSERT_TRUE(stop().ok());
    EXPECT_EQ(fileSize(dir.file("two.m4a")), -1);
}

TEST_F(AudioRecordingTest, BadRequestsAreRefusedAndLeaveTheRecorderIdle) {
    struct Case {
        RecordingConfig config;
        const char* code;
    };
    // Each row but the last has one unacceptable value and expects invalid_argument. The last row
    // is well formed and fails only because its folder does not exist, so it expects the platform
    // code instead.
    const Case cases[] = {
        {{"relative/path.m4a", 128000, 44100, 1}, "invalid_argument"},
        {{"", 128000, 44100, 1}, "invalid_argument"},
        {{dir.file("x.m4a"), 128000, 0, 1}, "invalid_argument"},
        {{dir.file("x.m4a"), 128000, 44100, 0}, "invalid_argument"},
        {{dir.file("x.m4a"), -5, 44100, 1}, "invalid_argument"},
        {{dir.file("missing-folder/x.m4a"), 128000, 44100, 1}, "platform"},
    };
    for (const auto& c : cases) {
        Captured<PlatformResult<RecordingStarted>> started;
        recorder.start(c.config, started.callback());
        ASSERT_FALSE(started.wait().ok()) << c.config.path;
        EXPECT_EQ(started.value->error().code, c.code) << c.config.path;
        // Checked after each row, because a recorder stuck in another state would make the later
        // rows fail for the wrong reason.
        EXPECT_EQ(recorder.state(), RecorderState::idle);
    }
    ASSERT_TRUE(start("after-errors.m4a").ok()) << "the recorder still works";
    ASSERT_TRUE(stop().ok());
}

TEST(AudioRecorder, AvailabilityAndPermission) {
    GstAudioRecorder tone{{"audiotestsrc", 5000ms}};
    GstAudioRecorder missing{{"no-such-audio-source", 5000ms}};
    GstAudioRecorder system;  // whatever this machine has

    Captured<bool> permission;
    system.hasPermission(permission.callback());
    // Permission is granted whether or not the machine has an input; a missing input shows up in
    // the availability answer instead.
    EXPECT_TRUE(permission.wait());

    // All three questions are asked before any answer is awaited, so each recorder has to reply to
    // its own callback.
    Captured<AudioAvailability> toneAnswer, missingAnswer, systemAnswer;
    tone.checkAvailability(toneAnswer.callback());
    missing.checkAvailability(missingAnswer.callback());
    system.checkAvailability(systemAnswer.callback());
    EXPECT_TRUE(toneAnswer.wait().available);
    EXPECT_FALSE(missingAnswer.wait().available);
    // The reason has to name the element that could not be found, so that a user can tell what is
    // missing.
    EXPECT_NE(missingAnswer.value->reason.find("no-such-audio-source"), std::string::npos);
    // This branch runs only on machines without a usable input. Elsewhere the default recorder is
    // not started, so the test never records real sound.
    if (!systemAnswer.wait().available) {
        EXPECT_FALSE(systemAnswer.value->reason.empty());
        // Without an input the recorder refuses rather than record a stand-in tone.
        test::TempDir dir;
        RecordingConfig config;
        config.path = dir.file("no-input.m4a");
        Captured<PlatformResult<RecordingStarted>> refused;
        system.start(config, refused.callback());
        ASSERT_FALSE(refused.wait().ok());
        EXPECT_EQ(refused.value->error().code, "unavailable");
    }

    Captured<PlatformResult<RecordingStarted>> started;
    RecordingConfig config;
    test::TempDir dir;
    // The path is a valid one, so the refusal can only come from the missing source.
    config.path = dir.file("never-written.m4a");
    missing.start(config, started.callback());
    ASSERT_FALSE(started.wait().ok());
    EXPECT_EQ(started.value->error().code, "unavailable");
}

}  // namespace
}  // namespace kestrova::platform::plugin
