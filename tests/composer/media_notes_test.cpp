// Image and voice notes end to end without a display: the controller with a scripted recorder
// and picker over the capture session, saving into a real database and media folder, and the
// undo of a save that fails half way.
#include <gtest/gtest.h>

#include "composer_test_support.h"
#include "core/async/timer.h"
#include "features/composer/services/composer_media_controller.h"

namespace kestrova::composer {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using thought_editor::BlockKind;

// A store whose writes fail: the save must undo the note it already made.
class FailingStore : public LocalCaptureMediaStore {
  public:
    using LocalCaptureMediaStore::LocalCaptureMediaStore;
    // Both ways of writing throw, so the save fails whichever one it uses. Neither override is a
    // coroutine, so the exception leaves the call itself and not a later co_await.
    Task<StoredMediaFile> writeBytes(std::string, std::vector<std::uint8_t>,
                                     std::optional<std::string>,
                                     std::optional<std::string>) override {
        throw std::runtime_error("disk full");
    }
    Task<StoredMediaFile> copyFile(std::string, fs::path, std::optional<std::string>) override {
        throw std::runtime_error("disk full");
    }
};

// Keeps the main loop turning for a while so that timers and queued callbacks can run. The
// duration is passed as a parameter rather than captured, because a coroutine copies its
// parameters into its frame but not the lambda's captures.
void settle(std::chrono::milliseconds d = 50ms) {
    runUntilComplete([](std::chrono::milliseconds d) -> Task<void> { co_await delay(d); }(d));
}

// Wires the controller to a real session, the rig's storage and scripted ports. Tests steer it
// through recorder and nextPick and read the outcome from messages, prompts and the database. The
// session is declared before media because the controller is built on a reference to it.
struct MediaFixture : ::testing::Test {
    NotesRig rig;
    fs::path recordings = freshFolder("recordings");
    fs::path pictures = freshFolder("pictures");
    std::shared_ptr<ScriptedRecorder> recorder = std::make_shared<ScriptedRecorder>();
    std::vector<std::pair<std::string, bool>> messages;
    // Read when the picker port runs; while empty it stands for a cancelled pick.
    std::optional<PickedImageFile> nextPick;
    int prompts = 0;
    std::unique_ptr<home::HomeCaptureSession> session;
    std::unique_ptr<ComposerMediaController> media;

    void SetUp() override {
        home::CapturePorts ports;
        // Stores nothing, so every note a test finds in the database came through the media save.
        ports.quickCapture = [](std::string, notes::NewThoughtFields) -> Task<std::int64_t> {
            co_return 0;
        };
        ports.showMessage = [this](const std::string& m, bool e) { messages.emplace_back(m, e); };
        ports.afterFirstReminder = [this]() -> Task<void> {
            ++prompts;
            co_return;
        };
        session = std::make_unique<home::HomeCaptureSession>(std::move(ports));
        media = std::make_unique<ComposerMediaController>(*session, mediaPorts(rig.store));
    }
    void TearDown() override {
        // The controller goes before the session it refers to and before the folders its files lie
        // in.
        media.reset();
        fs::remove_all(recordings);
        fs::remove_all(pictures);
    }

    // Takes the store as a parameter so that a test can build a second controller over one that
    // fails.
    ComposerMediaPorts mediaPorts(std::shared_ptr<CaptureMediaStore> store) {
        ComposerMediaPorts p;
        p.deps = {rig.thoughts, rig.assets, std::move(store)};
        p.recorder = recorder;
        p.recordingFolder = [this] { return recordings; };
        p.pickImage = [this]() -> Task<std::optional<PickedImageFile>> { co_return nextPick; };
        // Reports a fixed size without decoding, which is why files filled with 'x' can pass as
        // pictures.
        p.imageSize = [](const std::vector<std::uint8_t>&) {
            return std::optional<ImageSize>(ImageSize{1000, 700});
        };
        return p;
    }

    PickedImageFile picture(const std::string& name, std::uint64_t size = 64) {
        const fs::path path = pictures / name;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is handed out.
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        return {path, name, std::string("image/png"), size};
    }

    // Starts, feeds three levels straight to the listener, waits and stops, leaving a pending
    // voice note. The ASSERT returns only from this helper, so a caller still has to check
    // pendingVoice() before relying on it.
    void record(std::chrono::milliseconds length = 450ms) {
        runUntilComplete(media->toggleVoiceRecording());
        ASSERT_TRUE(media->recording());
        for (double level : {-60.0, -27.5, 0.0})
            recorder->levels(platform::AudioLevel{level, level});
        settle(length);
        runUntilComplete(media->toggleVoiceRecording());
    }
};

TEST_F(MediaFixture, AVoiceNoteIsRecordedPrivatelySavedAndItsRecordingRemoved) {
    record();
    ASSERT_TRUE(media->pendingVoice().has_value());
    const auto& voice = *media->pendingVoice();
    EXPECT_EQ(voice.file.parent_path(), recordings);
    EXPECT_EQ(voice.file.filename().string().rfind("voice-note-", 0), 0u);
    EXPECT_EQ(voice.file.extension(), ".m4a");
    // The scripted recorder sets no mode and writes into whatever file is there, so under an
    // ordinary umask 0600 shows that the file was created privately before start().
    EXPECT_EQ(modeOf(voice.file), 0600u);
    // The levels fed by record(): -60 falls to the floor of 0.08, -27.5 is halfway and 0 is full.
    EXPECT_EQ(voice.waveformSamples, (std::vector<double>{0.08, 0.5, 1.0}));
    // Well below the 450 ms that record() waits, to leave room for timer jitter.
    EXPECT_GE(voice.duration, 200ms);
    EXPECT_TRUE(session->layout().hasHotbar);
    // Copies the path, since voice refers into the pending note that the submit is about to clear.
    const fs::path recording = voice.file;

    // The capture's own submit routes the pending voice note here.
    session->setText("Standup notes\nask about the release");
    session->toggleTask();
    runUntilComplete(session->submit(session->text()));

    EXPECT_FALSE(media->pendingVoice().has_value());
    // The recording is gone while the asset's localPath exists further down, so the note keeps a
    // file of its own.
    EXPECT_FALSE(fs::exists(recording));
    EXPECT_EQ(session->text(), "");
    EXPECT_FALSE(session->toggles().isTask);
    const auto notes = rig.liveNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].title, "Standup notes");
    EXPECT_TRUE(notes[0].isTask);
    EXPECT_EQ(notes[0].bodyFormat, "superdoc");
    // The plain body stays empty; the content is in bodyJson, from which blockKinds reads the
    // blocks.
    EXPECT_EQ(notes[0].body, "");
    // The stored form ends with an empty paragraph after a media block.
    const auto kinds = rig.blockKinds(notes[0]);
    ASSERT_GE(kinds.size(), 2u);
    EXPECT_EQ(kinds[0], BlockKind::Paragraph);
    EXPECT_EQ(kinds[1], BlockKind::Audio);
    const auto assets = wait(rig.assets->listForThought(notes[0].id));
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0].mediaType, "audio");
    // A voice note's file is named after the title, or "Voice note" when there is none, as the
    // next test shows.
    EXPECT_EQ(assets[0].displayName, "Standup notes");
    EXPECT_EQ(assets[0].byteSize, 4096);
    EXPECT_TRUE(fs::exists(assets[0].localPath.value_or("")));
}

TEST_F(MediaFixture, WithoutTextTheVoiceNoteHasAnEmptyTitleAndDiscardRemovesTheFile) {
    record();
    runUntilComplete(session->submit(""));
    auto notes = rig.liveNotes();
    ASSERT_EQ(notes.size(), 1u);
    // Accepts a missing title as well as an empty one.
    EXPECT_EQ(notes[0].title.value_or(""), "");
    EXPECT_EQ(wait(rig.assets->listForThought(notes[0].id))[0].displayName, "Voice note");

    record();
    const fs::path file = media->pendingVoice()->file;
    media->discardPendingVoice();
    EXPECT_FALSE(media->pendingVoice().has_value());
    EXPECT_FALSE(fs::exists(file));
    // Discarding also clears the meter, so the next recording does not start with old bars.
    EXPECT_TRUE(media->voiceLevel().samples.empty());
}

TEST_F(MediaFixture, RecordingRefusalsAndFailures) {
    // Submitting while a recording runs is refused and the typed text stays. The second toggle
    // then stops it, which leaves the pending voice note needed for the next checks.
    session->setText("typed");
    runUntilComplete(media->toggleVoiceRecording());
    runUntilComplete(session->submit("typed"));
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().first, home::kStopRecordingBeforeSaving);
    EXPECT_EQ(session->text(), "typed");
    runUntilComplete(media->toggleVoiceRecording());

    // A pending voice note blocks images and a second recording.
    runUntilComplete(media->pickImage());
    EXPECT_EQ(messages.back().first, kSaveOrDiscardVoice);
    runUntilComplete(media->toggleVoiceRecording());
    EXPECT_EQ(messages.back().first, kSaveOrDiscardVoice);
    // Clears the pending note; otherwise the start below would be refused for that reason and
    // never reach the recorder.
    media->discardPendingVoice();

    recorder->failStart = true;
    runUntilComplete(media->toggleVoiceRecording());
    EXPECT_FALSE(media->recording());
    EXPECT_EQ(messages.back(), std::make_pair(std::string(kCouldNotStartRecording), true));
    // Neither the discarded note nor the failed start may leave a file behind.
    EXPECT_TRUE(fs::is_empty(recordings));

    // Lets start succeed again, so the message below can only come from the missing permission.
    recorder->failStart = false;
    recorder->permission = false;
    runUntilComplete(media->toggleVoiceRecording());
    EXPECT_EQ(messages.back(), std::make_pair(std::string(kMicrophoneRequired), true));
    // A refusal must release the busy flag as well.
    EXPECT_FALSE(media->voiceBusy());
}

TEST_F(MediaFixture, ARecordingNearingTheLimitStopsWithAWarningAndIsKept) {
    // Set before the start, because the recorder sizes its file there; the recording is at the
    // stop size from the beginning.
    recorder->bytesToWrite = kRecordingStopBytes;
    runUntilComplete(media->toggleVoiceRecording());
    // Nothing here toggles again: the controller has to notice the size and stop by itself within
    // this time.
    settle(500ms);
    EXPECT_FALSE(media->recording());
    ASSERT_TRUE(media->pendingVoice().has_value());
    EXPECT_EQ(media->pendingVoice()->byteSize, kRecordingStopBytes);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front().first, kRecordingNearLimit);
}

TEST_F(MediaFixture, AnImageNoteKeepsTheTypedLinesBeforeTheImage) {
    nextPick = picture("holiday_photo-01.png");
    runUntilComplete(media->pickImage());
    ASSERT_TRUE(media->pendingImage().has_value());
    EXPECT_FALSE(session->layout().hasHotbar);  // a pending image with no text
    runUntilComplete(media->toggleVoiceRecording());
    EXPECT_EQ(messages.back().first, kSaveOrDiscardImage);
    runUntilComplete(media->pickImage());
    EXPECT_EQ(messages.back().first, kSaveOrDiscardImage);

    // Saving a note with a reminder must run afterFirstReminder, which prompts counts.
    session->setReminder(DateTime::now() + Duration(std::chrono::hours(2)), "");
    runUntilComplete(session->submit("Beach day\nthe water was warm"));
    EXPECT_FALSE(media->pendingImage().has_value());
    EXPECT_EQ(prompts, 1);
    const auto notes = rig.liveNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].title, "Beach day");
    EXPECT_EQ(notes[0].preview, "Beach day\nthe water was warm");
    EXPECT_TRUE(notes[0].reminderAt.has_value());
    const auto doc = thought_editor::documentFromJson(notes[0].bodyJson);
    // At least two, because an empty paragraph may follow the image.
    ASSERT_GE(doc.size(), 2u);
    EXPECT_EQ(doc.at(0)->kind, BlockKind::Paragraph);
    EXPECT_EQ(doc.at(1)->kind, BlockKind::Image);
    // Half of the 1000 pixels reported by the imageSize port is 500, held at the limit of 360.
    EXPECT_EQ(doc.at(1)->metadata.value("displayWidth", 0), 360);
    const auto assets = wait(rig.assets->listForThought(notes[0].id));
    ASSERT_EQ(assets.size(), 1u);
    // An image keeps its file name here, whereas a voice note takes the title.
    EXPECT_EQ(assets[0].displayName, "holiday_photo-01.png");
    EXPECT_EQ(assets[0].fileExtension, "png");
    EXPECT_EQ(assets[0].intrinsicWidth, 1000);

    // Without text the title comes from the file name.
    nextPick = picture("IMG_2041.jpg");
    runUntilComplete(media->pickImage());
    runUntilComplete(session->submit(""));
    // liveNotes goes by rising id, so back() is the second note.
    EXPECT_EQ(rig.liveNotes().back().title, "IMG 2041");
}

TEST_F(MediaFixture, PicksThatAreRefused) {
    runUntilComplete(media->pickImage());  // cancelled
    EXPECT_FALSE(media->pendingImage().has_value());
    EXPECT_TRUE(messages.empty());

    nextPick = picture("big.png");
    // Only the reported size changes; the file has 64 bytes. The refusal therefore rests on the
    // picker's figure, and a size equal to the limit is already too large.
    nextPick->size = kMaxAttachmentBytes;
    runUntilComplete(media->pickImage());
    EXPECT_FALSE(media->pendingImage().has_value());
    EXPECT_FALSE(media->imageBusy());
    EXPECT_EQ(messages.back(), std::make_pair(std::string(kFileTooLarge), true));

    // The imageSize port would still answer 1000 by 700, so it is the missing content that gets
    // this file refused.
    nextPick = picture("empty.png", 0);
    runUntilComplete(media->pickImage());
    EXPECT_FALSE(media->pendingImage().has_value());
    EXPECT_EQ(messages.back(), std::make_pair(std::string(kCouldNotLoadImage), true));
}

TEST_F(MediaFixture, AFailedSaveUndoesTheNoteAndKeepsThePendingMedia) {
    media.reset();  // one controller per session
    media = std::make_unique<ComposerMediaController>(
        *session, mediaPorts(std::make_shared<FailingStore>(rig.mediaFolder)));
    nextPick = picture("photo.png");
    runUntilComplete(media->pickImage());
    session->setText("kept text");
    runUntilComplete(session->submit("kept text"));
    // After a failed save both the image and the text stay, so the user can submit again.
    EXPECT_TRUE(media->pendingImage().has_value());
    EXPECT_EQ(session->text(), "kept text");
    EXPECT_EQ(messages.back(), std::make_pair(std::string(kCouldNotSaveImage), true));
    // The note is made before the file is stored, so the save has to take it back. liveNotes skips
    // deleted notes, so a note merely marked deleted passes too.
    EXPECT_TRUE(rig.liveNotes().empty());
    // A pending image would block the recording that follows.
    media->discardPendingImage();

    record();
    runUntilComplete(session->submit("voice"));
    EXPECT_TRUE(media->pendingVoice().has_value());
    // The recording is the only copy of the sound and may go only after a save that worked.
    EXPECT_TRUE(fs::exists(media->pendingVoice()->file));
    EXPECT_EQ(messages.back(), std::make_pair(std::string(kCouldNotSaveVoice), true));
    EXPECT_TRUE(rig.liveNotes().empty());
}

}  // namespace
}  // namespace kestrova::composer
