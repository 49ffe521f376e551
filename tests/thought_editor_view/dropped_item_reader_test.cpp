// Reading a dropped item as a file: formats not offered, a source that never delivers, late
// deliveries, failures, empty files, and the name the file gets.
#include <gtest/gtest.h>

#include <glib.h>

#include <fstream>
#include <thread>

#include "core/async/run_until_complete.h"
#include "features/thought_editor/view/dropped_item_reader.h"

namespace kestrova::thought_editor {
namespace {

using namespace std::chrono_literals;

// A drop item scripted by the test: what it offers and how it answers.
class ScriptedItem : public DroppedItem {
  public:
    // Consulted just for a named type; a question without a type is answered by anyKind instead,
    // so the two can be scripted apart.
    std::vector<std::string> formats;
    bool anyKind = true;
    // Left empty with fails false, requestFile returns without calling either callback, which
    // scripts a silent source.
    std::optional<DroppedItemFile> file;
    bool fails = false;
    bool lateFromThread = false;  // delivers from a thread after the time limit
    // A jthread joins when it is destroyed, so an item that goes out of scope waits for its
    // pending delivery to end.
    std::jthread late;
    int requests = 0;

    bool offers(const std::optional<std::string>& mimeType) const override {
        if (!mimeType)
            return anyKind;
        return std::find(formats.begin(), formats.end(), *mimeType) != formats.end();
    }
    void requestFile(const std::optional<std::string>&,
                     std::function<void(DroppedItemFile)> deliver,
                     std::function<void(std::exception_ptr)> fail) override {
        // Counted before the kind of answer is chosen, so failed and silent requests count too.
        ++requests;
        // fails is tested first and wins over a file that is also set. Both this answer and the
        // plain delivery below run inside requestFile, before it returns, so the reader must cope
        // with being answered that early.
        if (fails) {
            fail(std::make_exception_ptr(std::runtime_error("gone")));
        } else if (lateFromThread && file) {
            // The thread works on copies of the callback and the file and touches nothing in the
            // item. Its 120 ms lie past the 30 ms limit used below and well inside the 2000 ms
            // one, so one script serves both outcomes.
            late = std::jthread([deliver, f = *file] {
                std::this_thread::sleep_for(120ms);
                deliver(f);
            });
        } else if (file) {
            deliver(*file);
        }
        // else: never answers
    }
};

// Runs the asynchronous reader to its end so that a test can look at a plain optional. An empty
// format asks for whatever the item has; wait is shortened by the tests that expect a timeout.
std::optional<DroppedFile> read(std::shared_ptr<ScriptedItem> item,
                                std::optional<std::string> format,
                                std::optional<std::string> suggested = {},
                                std::chrono::milliseconds wait = kDroppedFileWait) {
    return runUntilComplete(readDroppedItemAs(item, std::move(format), std::move(suggested), wait));
}

TEST(DroppedItemReader, AFormatTheItemDoesNotOfferGivesNoneWithoutAsking) {
    auto item = std::make_shared<ScriptedItem>();
    item->formats = {"image/png"};
    item->file = DroppedItemFile{std::nullopt, std::vector<std::uint8_t>{1}, "a.png"};
    // "image/jpeg" is not in formats, so offers() says no and requestFile must not be reached; the
    // count of 0 proves that.
    EXPECT_FALSE(read(item, "image/jpeg"));
    EXPECT_EQ(item->requests, 0);
    ASSERT_TRUE(read(item, "image/png"));
    // The chat's order: pictures first, PNG leading, BMP last.
    EXPECT_EQ(chatDropImageFormats().front(), "image/png");
    EXPECT_EQ(chatDropImageFormats().back(), "image/bmp");
    EXPECT_EQ(chatDropImageFormats().size(), 8u);
}

TEST(DroppedItemReader, ASourceThatNeverDeliversGivesNoneAfterTheLimitAndLateFilesAreIgnored) {
    auto silent = std::make_shared<ScriptedItem>();
    const auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(read(silent, std::nullopt, {}, 60ms));
    // Only a lower bound is checked: it shows the reader waited out the limit, and a slow machine
    // cannot fail it.
    EXPECT_GE(std::chrono::steady_clock::now() - began, 60ms);

    auto late = std::make_shared<ScriptedItem>();
    late->lateFromThread = true;
    late->file = DroppedItemFile{std::nullopt, std::vector<std::uint8_t>{1, 2}, "late.png"};
    EXPECT_FALSE(read(late, std::nullopt, {}, 30ms));
    late->late.join();  // the delivery after the limit settles nothing and breaks nothing

    // The same 120 ms delivery as before, now under a limit it can meet, so the earlier empty
    // result came from the limit and not from the thread.
    auto inTime = std::make_shared<ScriptedItem>();
    inTime->lateFromThread = true;
    inTime->file = late->file;
    const auto file = read(inTime, std::nullopt, {}, 2000ms);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->name, "late.png");
}

TEST(DroppedItemReader, FailuresAndEmptyFilesGiveNone) {
    auto failing = std::make_shared<ScriptedItem>();
    failing->fails = true;
    EXPECT_FALSE(read(failing, std::nullopt));

    auto empty = std::make_shared<ScriptedItem>();
    // The byte vector is present but has no elements, which is a different case from the missing
    // vector of a path-only file.
    empty->file = DroppedItemFile{std::nullopt, std::vector<std::uint8_t>{}, "e.png"};
    EXPECT_FALSE(read(empty, std::nullopt));

    auto missing = std::make_shared<ScriptedItem>();
    missing->file = DroppedItemFile{"/nonexistent/dir/x.png", std::nullopt, std::nullopt};
    EXPECT_FALSE(read(missing, std::nullopt));
}

TEST(DroppedItemReader, NamesComeFromTheVirtualFileThenThePathThenTheSuggestionThenImage) {
    const std::string dir = g_get_tmp_dir();
    const std::string path = dir + "/kestrova-drop-" + std::to_string(g_random_int()) + ".jpg";
    {
        // The inner scope closes the stream, so the bytes are flushed to disk before a reader
        // opens the path.
        std::ofstream out(path, std::ios::binary);
        out << "jpegbytes";
    }
    struct Case {
        DroppedItemFile file;
        std::optional<std::string> suggested;
        std::string name;
    };
    const std::vector<std::uint8_t> bytes = {7, 8, 9};
    // Each row lets one source of the name win. A name of blanks counts as missing: "  " gives way
    // to "Pasted", and with a suggestion of " " the name falls through to "Image".
    const std::vector<Case> cases = {
        {{std::nullopt, bytes, "virtual.png"}, "ignored", "virtual.png"},
        {{path, std::nullopt, std::nullopt}, "ignored", fileBaseName(path)},
        {{std::nullopt, bytes, "  "}, "Pasted", "Pasted"},
        {{std::nullopt, bytes, std::nullopt}, std::nullopt, "Image"},
        {{std::nullopt, bytes, std::nullopt}, " ", "Image"},
    };
    for (const auto& c : cases) {
        auto item = std::make_shared<ScriptedItem>();
        item->file = c.file;
        const auto file = read(item, std::nullopt, c.suggested);
        ASSERT_TRUE(file) << c.name;
        EXPECT_EQ(file->name, c.name);
    }
    // With a path and no bytes, the content has to come from the file on disk, so it is compared
    // with what was written above.
    auto real = std::make_shared<ScriptedItem>();
    real->file = DroppedItemFile{path, std::nullopt, std::nullopt};
    const auto file = read(real, std::nullopt);
    ASSERT_TRUE(file);
    EXPECT_EQ(std::string(file->bytes.begin(), file->bytes.end()), "jpegbytes");
    // Removed last because the path row of the table and the read above both need the file.
    std::remove(path.c_str());
}

}  // namespace
}  // namespace kestrova::thought_editor
