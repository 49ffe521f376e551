// What the media widget tests share: a real database with an open note, a media folder, the
// embeds with recording stand-ins for the pickers and the opener, generated pictures and audio.
#pragma once

#include <cairo-pdf.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/window.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "../notes/notes_test_support.h"
#include "core/async/main_loop.h"
#include "core/async/manual_timer_source.h"
#include "features/thought_editor/export/ui/pdf_export_action.h"
#include "features/thought_editor/media/media_actions.h"
#include "features/thought_editor/media/media_nodes.h"
#include "features/thought_editor/media/ui/media_block_widgets.h"
#include "features/thought_editor/media/ui/media_download_status_view.h"
#include "features/thought_editor/view/ui/document_view.h"
#include "gallery_support.h"
#include "notes/repositories/thoughts_repository.h"
#include "support/drain_tasks.h"
#include "support/wait_bound.h"
#include "support/widget_lookup.h"

namespace kestrova::media {

// The default limit sits on this declaration because C++ allows a default argument to be given
// just once, so the definition below leaves it out. The function lives in the named namespace,
// which lets the PDF export test call it as media::pumpUntil.
template <typename Pred>
bool pumpUntil(Pred done, std::chrono::milliseconds limit = std::chrono::seconds(10));

namespace {

using notes::testing::openTestDatabase;
using notes::testing::wait;
using thought_editor::BlockKind;
using thought_editor::Document;
using thought_editor::Editor;

}  // namespace

template <typename Pred>
bool pumpUntil(Pred done, std::chrono::milliseconds limit) {
    // The deadline is fixed once, on the monotonic clock, after waitBound has had its say about
    // the limit asked for.
    const auto end = std::chrono::steady_clock::now() + ::kestrova::test_waits::waitBound(limit);
    // The condition is tested before the clock, so one that already holds, or that comes true in
    // the last round, counts as success even when the time is up. It runs again on each round and
    // must bear being repeated.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        // FALSE keeps an iteration from blocking when nothing is pending, so control gets back to
        // the condition and the deadline.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        // Two milliseconds of sleep leave the processor to worker threads between rounds.
        g_usleep(2000);
    }
    return true;
}

namespace {

// Each source file that includes this header gets its own copy, and one that doesn't call it would
// otherwise draw an unused-function warning. The colour is read as 0xRRGGBBAA; the picture has no
// alpha channel, so the last byte has no effect.
[[maybe_unused]] std::vector<std::uint8_t> picture(int width, int height, const char* type,
                                                   guint32 colour) {
    auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, width, height);
    pixbuf->fill(colour);
    // GLib allocates this buffer. Its bytes are copied into the vector, and then it is given back
    // with g_free.
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf->gobj(), &buffer, &size, type, nullptr, nullptr);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    g_free(buffer);
    return out;
}

// One second of a 440 Hz tone, 16-bit mono PCM.
std::vector<std::uint8_t> wavOneSecond() {
    const std::uint32_t rate = 8000;
    std::vector<std::uint8_t> out;
    // Writes the lowest byte first, as WAV wants it: 16036 (0x3EA4) in four bytes becomes A4 3E 00
    // 00.
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    };
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // This size counts what follows the field: 36 bytes of header and 16000 of samples, 16036 in
    // all. With the eight bytes before that point the file is 16044 bytes long.
    put(36 + rate * 2, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put(rate * 2, 4);
    for (std::uint32_t i = 0; i < rate; ++i) {
        // The peak of 8000 fits 16 bits with room to spare. Going through int16_t first keeps a
        // negative sample's two's complement bits: -1 is stored as FF FF.
        const double s = 8000 * std::sin(2 * 3.14159265 * 440 * i / rate);
        put(static_cast<std::uint16_t>(static_cast<std::int16_t>(s)), 2);
    }
    return out;
}

class MediaWidgetsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip here leaves out the test body, but TearDown still runs, with root_ empty.
        if (!design::gallery::initGtk()) {
            GTEST_SKIP() << "no display";
        }
        bindMainContext();
        char pattern[] = "/tmp/kv-media-ui-XXXXXX";
        // mkdtemp writes the final name over the X's, which is why the pattern is a writable array
        // and not a pointer to a literal.
        root_ = mkdtemp(pattern);
        db_ = openTestDatabase();
        notes_ = std::make_unique<notes::ThoughtsRepository>(*db_);
        assets_ = std::make_unique<notes::MediaAssetsRepository>(*db_);
        note_ = wait(notes_->create("n"));
    }
    void TearDown() override {
        // A load a widget started may still be on its way back from the database.
        kestrova::testing::drainDetachedTasks();
        if (!root_.empty()) {
            std::filesystem::remove_all(root_);
        }
    }

    // The embeds point at the editor and their callbacks capture the fixture, so both must outlive
    // the result. The tests declare the editor first, which destroys it last.
    std::unique_ptr<MediaEmbeds> embeds(Editor& editor) {
        MediaEmbedContext context;
        context.editor = &editor;
        context.assets = assets_.get();
        context.mediaFolder = root_ / "media_assets";
        context.openNoteId = [this] { return std::optional(note_); };
        context.toast = [this](const std::string& message, bool) { toasts_.push_back(message); };
        // The size is recorded before the answer. A file of exactly kMaxSyncableFileBytes is
        // refused; one byte less is accepted.
        context.confirmFileSize = [this](std::int64_t bytes) -> Task<bool> {
            sizeChecks_.push_back(bytes);
            co_return bytes < kMaxSyncableFileBytes;
        };
        // Answers before it returns, so a test can check pickedImagesOnly_ without pumping.
        // pickFails_ wins over whatever nextPick_ holds.
        context.pickFile = [this](Gtk::Widget&, bool imagesOnly,
                                  std::function<void(PickResult)> done) {
            pickedImagesOnly_ = imagesOnly;
            done(pickFails_ ? PickResult::failure() : PickResult(nextPick_));
        };
        context.openFile = [this](const std::string& path) { opened_.push_back(path); };
        // Counts the question and says no, so an executable that goes through it is not opened.
        context.confirmOpenExecutable = [this](Gtk::Widget&, const std::string&) {
            ++executableQuestions_;
            return false;
        };
        context.timers = timers_;
        return std::make_unique<MediaEmbeds>(std::move(context));
    }

    // Stores a file and its row the way insertion does, and answers its asset id.
    std::string addAsset(const std::vector<std::uint8_t>& bytes, const std::string& name,
                         const std::string& type) {
        const auto id = thought_editor::newNodeId();
        const auto ext = extensionForFileName(name, std::nullopt);
        const auto location =
            LocalMediaStore(root_ / "media_assets").writeAsset(id, bytes, ext, std::nullopt);
        // The row comes after the file, so its localPath and byteSize describe bytes already
        // written.
        notes::NewMediaAsset asset;
        asset.assetId = id;
        asset.thoughtId = note_;
        asset.mediaType = type;
        asset.displayName = name;
        asset.fileExtension = ext;
        asset.localPath = location;
        asset.byteSize = static_cast<std::int64_t>(bytes.size());
        wait(assets_->createAsset(asset));
        return id;
    }

    std::filesystem::path root_;
    // Members are destroyed in reverse order, so the two repositories below go before the database
    // they were built on.
    std::unique_ptr<db::AppDatabase> db_;
    std::unique_ptr<notes::ThoughtsRepository> notes_;
    std::unique_ptr<notes::MediaAssetsRepository> assets_;
    std::int64_t note_ = 0;
    std::vector<std::string> toasts_;
    // The cards' long-press clock: a test that holds a press set it to a manual one before
    // embeds(), so the hold is timed by the test and not by how fast a busy loop reads events.
    std::shared_ptr<TimerSource> timers_ = mainLoopTimerSource();
    std::vector<std::int64_t> sizeChecks_;  // every size asked about, in order
    std::optional<PickedAttachment> nextPick_;
    bool pickFails_ = false;
    bool pickedImagesOnly_ = false;
    std::vector<std::string> opened_;
    int executableQuestions_ = 0;
};

using gtk_test::findOfType;

}  // namespace
}  // namespace kestrova::media
