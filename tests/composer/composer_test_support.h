// A real in-memory notes database with its repositories and a media folder of its own, and a
// scripted recorder that writes a file where it is told to and answers on the main loop.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "core/async/main_loop.h"
#include "document/body_json.h"
#include "engine/plugins/audio_recording.h"
#include "features/composer/services/media_note_saver.h"
#include "notes/notes_test_support.h"

namespace kestrova::composer::testing {

namespace fs = std::filesystem;
using notes::testing::openTestDatabase;
using notes::testing::wait;

// Gives composer tests real storage and a recorder they can steer. NotesRig ties an in-memory
// database, its repositories and a media folder together and hands them out through deps(), while
// ScriptedRecorder plays the microphone: a test sets its fields before start() and feeds levels
// through the listener it stored. Folders from freshFolder carry the process id, so test processes
// running side by side do not share one, and any leftover of the same name is emptied first.
inline fs::path freshFolder(const std::string& name) {
    const fs::path dir =
        fs::temp_directory_path() / ("kestrova-composer-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

inline mode_t modeOf(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    // Keeps the permission bits and drops the file type, so the result can be compared with a
    // plain 0600.
    return st.st_mode & 0777;
}

// Members are built in this order and destroyed in reverse, so db must stay first: both
// repositories are constructed on it.
struct NotesRig {
    std::unique_ptr<db::AppDatabase> db = openTestDatabase();
    std::shared_ptr<notes::ThoughtsRepository> thoughts =
        std::make_shared<notes::ThoughtsRepository>(*db);
    std::shared_ptr<notes::MediaAssetsRepository> assets =
        std::make_shared<notes::MediaAssetsRepository>(*db);
    fs::path mediaFolder = freshFolder("media");
    std::shared_ptr<CaptureMediaStore> store =
        std::make_shared<LocalCaptureMediaStore>(mediaFolder);

    ~NotesRig() {
        // The destructor body runs before any member is destroyed, so the repository is disposed
        // while the database still exists.
        thoughts->dispose();
        fs::remove_all(mediaFolder);
    }
    MediaNoteDeps deps() { return {thoughts, assets, store}; }

    std::vector<db::Thought> liveNotes() {
        std::vector<db::Thought> out;
        // Probes ids 1 to 49 one by one, so notes come back in id order, deleted ones are left out
        // and a higher id would not be seen.
        for (std::int64_t id = 1; id < 50; ++id) {
            if (auto t = wait(thoughts->getThoughtById(id)); t && !t->deleted)
                out.push_back(*t);
        }
        return out;
    }
    std::vector<thought_editor::BlockKind> blockKinds(const db::Thought& t) {
        std::vector<thought_editor::BlockKind> kinds;
        const auto document = thought_editor::documentFromJson(t.bodyJson);
        for (const auto& b : document.blocks())
            kinds.push_back(b->kind);
        return kinds;
    }
};

class ScriptedRecorder : public platform::AudioRecorder {
  public:
    // Length that start() gives the file; set it before recording begins.
    std::uint64_t bytesToWrite = 4096;
    bool failStart = false;
    bool permission = true;
    std::string lastPath;
    platform::RecorderState currentState = platform::RecorderState::idle;
    LevelListener levels;

    void hasPermission(std::function<void(bool)> callback) override {
        // The answer is copied now and delivered through the main loop, so changing permission
        // afterwards does not alter a reply already queued.
        runOnMain([callback, granted = permission] { callback(granted); });
    }
    void checkAvailability(std::function<void(platform::AudioAvailability)> callback) override {
        runOnMain([callback] { callback({true, ""}); });
    }
    std::vector<platform::AudioContainer> supportedContainers() const override {
        return {platform::AudioContainer::m4a};
    }
    void start(platform::RecordingConfig config, StartCallback callback) override {
        lastPath = config.path;
        // A failed start leaves before the state changes or anything is written, so any file at
        // the path was put there by the caller.
        if (failStart) {
            runOnMain([callback] { callback(platform::PlatformError{"platform", "no input"}); });
            return;
        }
        currentState = platform::RecorderState::recording;
        // Writes into the file that is there (as a file sink does), keeping its mode.
        {
            // Three bytes are enough because truncate() then sets the length to bytesToWrite,
            // padding with zeros. A test can thus have a very large recording without writing its
            // content.
            std::ofstream out(config.path, std::ios::binary | std::ios::trunc);
            out << "m4a";
        }
        ::truncate(config.path.c_str(), static_cast<off_t>(bytesToWrite));
        runOnMain([callback, path = config.path] {
            callback(platform::RecordingStarted{path, platform::AudioContainer::m4a});
        });
    }
    // Pause and resume answer at once and leave currentState as it was.
    void pause(StatusCallback callback) override { callback(platform::platformOk()); }
    void resume(StatusCallback callback) override { callback(platform::platformOk()); }
    void stop(StopCallback callback) override {
        currentState = platform::RecorderState::idle;
        runOnMain([callback, path = lastPath] { callback(std::optional<std::string>(path)); });
    }
    void cancel(StatusCallback callback) override {
        currentState = platform::RecorderState::idle;
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing.
        fs::remove(lastPath, ignored);
        callback(platform::platformOk());
    }
    platform::RecorderState state() const override { return currentState; }
    platform::Subscription onLevel(std::chrono::milliseconds, LevelListener listener) override {
        // The interval is ignored: levels arrive only when a test calls the listener itself. The
        // subscription's callback captures this, so the recorder must outlive it.
        levels = std::move(listener);
        return platform::Subscription([this] { levels = nullptr; });
    }
};

}  // namespace kestrova::composer::testing
