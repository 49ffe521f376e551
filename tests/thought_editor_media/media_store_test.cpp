// The local media store: file names from the asset id, locations confined to the store folder,
// media links and the orphan sweep.
#include "features/thought_editor/media/local_media_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace kestrova::media {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary folder with the store in a subfolder, which leaves room under
// root_ for files that lie outside the store.
class MediaStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/kv-media-XXXXXX";
        root_ = mkdtemp(pattern);
        store_ = LocalMediaStore(root_ / "media_assets");
    }
    void TearDown() override { fs::remove_all(root_); }
    std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

    fs::path root_;
    // Only a placeholder so that the member can be constructed; SetUp assigns the real store
    // before a test body runs.
    LocalMediaStore store_{fs::path("/nonexistent")};
};

TEST_F(MediaStoreTest, FileNamesComeFromIdAndStoredExtension) {
    struct Case {
        std::optional<std::string> hint;
        std::optional<std::string> mime;
        const char* file;
    };
    // The hint comes first: it is lower-cased and stripped of dots and blanks, so ".tar.gz"
    // becomes "targz". An empty or missing hint leaves the choice to the MIME type, and "bin" is
    // used when neither gives an extension.
    const Case cases[] = {
        {"JPG", "image/jpeg", "a1.jpg"},
        {"", "image/jpeg", "a1.jpg"},
        {"", "image/png", "a1.bin"},  // the store's own table has no PNG row
        {std::nullopt, "application/octet-stream", "a1.bin"},
        {".tar.gz", std::nullopt, "a1.targz"},
        {" m4a ", std::nullopt, "a1.m4a"},
        {"...", "audio/flac", "a1.bin"},
    };
    // The rows share one asset id, so each deletes its file again before the next row writes.
    for (const auto& c : cases) {
        const std::string location = store_.writeAsset("a1", bytes("x"), c.hint, c.mime);
        EXPECT_TRUE(location.starts_with("file:///")) << location;
        EXPECT_TRUE(location.ends_with(std::string("media_assets/") + c.file)) << location;
        EXPECT_EQ(store_.readLocalFileBytes(location), bytes("x"));
        store_.deleteLocalFile(location);
        // A deleted file reads as an empty optional, not as an empty list of bytes.
        EXPECT_FALSE(store_.readLocalFileBytes(location));
    }
}

TEST_F(MediaStoreTest, WritingAgainReplacesTheBytes) {
    const auto first = store_.writeAsset("a1", bytes("old"), "txt", std::nullopt);
    const auto second = store_.writeAsset("a1", bytes("new"), "txt", std::nullopt);
    // The location depends on the id and extension and not on the content, so a location saved
    // earlier leads to the new bytes.
    EXPECT_EQ(first, second);
    EXPECT_EQ(store_.readLocalFileBytes(second), bytes("new"));
    // Masks out the one permission bit in question: other users of the machine must not be able to
    // read the file.
    EXPECT_EQ(fs::status(store_.folder() / "a1.txt").permissions() & fs::perms::others_read,
              fs::perms::none);
}

TEST_F(MediaStoreTest, IdsThatAreNotOneFileNameAreRefused) {
    // A backslash is refused as well, although it is an ordinary character in a Linux file name.
    for (const char* id : {"", ".", "..", "a/b", "..\\x", "../../etc/passwd"}) {
        EXPECT_THROW(store_.writeAsset(id, bytes("x"), "txt", std::nullopt), std::invalid_argument)
            << id;
    }
    // The id is checked before anything touches the disk: after six refused writes not even the
    // store folder has been created.
    EXPECT_FALSE(fs::exists(store_.folder()));
}

TEST_F(MediaStoreTest, LocationsOutsideTheFolderAreNeverReadOrDeleted) {
    const fs::path outside = root_ / "secret.txt";
    std::ofstream(outside) << "keep";
    store_.writeAsset("a1", bytes("x"), "txt", std::nullopt);
    // The link's own path lies inside the folder while its target does not, so comparing path
    // prefixes alone would let it through.
    fs::create_symlink(outside, store_.folder() / "link.txt");
    const std::string folderUri = "file://" + store_.folder().string();
    // The ways out tried here: a direct URI, a plain path, a climb with "..", the symbolic link,
    // foreign schemes, text that is no URI, and an empty string.
    for (const std::string& location :
         {"file://" + outside.string(), outside.string(), folderUri + "/../secret.txt",
          folderUri + "/link.txt", std::string("https://example.com/a1.txt"),
          std::string("kestrova-media://asset/a1"), std::string("not a uri"), std::string()}) {
        EXPECT_FALSE(store_.readLocalFileBytes(location)) << location;
        // A refused delete does nothing and does not throw; the check after the loop shows that
        // the outside file survived them all.
        store_.deleteLocalFile(location);
    }
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_FALSE(store_.readLocalFileBytes(std::nullopt));
    // A plain path inside the folder (the form older rows hold) still reads.
    EXPECT_EQ(store_.readLocalFileBytes((store_.folder() / "a1.txt").string()), bytes("x"));
}

TEST_F(MediaStoreTest, OrphanSweepRemovesOnlyOldFilesWithoutRows) {
    store_.writeAsset("kept", bytes("x"), "jpg", std::nullopt);
    store_.writeAsset("orphan", bytes("x"), "jpg", std::nullopt);
    store_.writeAsset("fresh", bytes("x"), "jpg", std::nullopt);
    // Two files are dated back two hours against a limit of one hour, while "fresh" keeps the time
    // it was written.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
    fs::last_write_time(store_.folder() / "kept.jpg", old);
    fs::last_write_time(store_.folder() / "orphan.jpg", old);
    // A file goes only if its id is not in the set and it is older than the limit. "kept" is saved
    // by its id and "fresh" by its age, so the returned count is 1.
    EXPECT_EQ(store_.sweepOrphanFiles({"kept"}, std::chrono::hours(1)), 1u);
    EXPECT_TRUE(fs::exists(store_.folder() / "kept.jpg"));
    EXPECT_FALSE(fs::exists(store_.folder() / "orphan.jpg"));
    EXPECT_TRUE(fs::exists(store_.folder() / "fresh.jpg"));
}

TEST(MediaLinks, BuildAndParse) {
    EXPECT_EQ(mediaUriForAsset("  "), "");
    EXPECT_EQ(mediaUriForAsset("a1"), "kestrova-media://asset/a1");
    // Scheme and host ignore case, extra slashes before the id are dropped, percent escapes are
    // decoded, "+" stays a plus, and query and fragment are cut off. A missing id, another host or
    // another scheme gives no id.
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        {"kestrova-media://asset/a1", "a1"},
        {"kestrova-media://asset///a1", "a1"},
        {"kestrova-media://asset/a%20b", "a b"},
        {"KESTROVA-MEDIA://ASSET/a1", "a1"},
        {"kestrova-media://asset/a+b?x=1#f", "a+b"},
        {"kestrova-media://asset/", std::nullopt},
        {"kestrova-media://other/a1", std::nullopt},
        {"https://asset/a1", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(assetIdFromMediaUri(input), expected) << input.value_or("<none>");
    }
}

TEST(MediaLinks, ContentHash) {
    const std::vector<std::uint8_t> abc{'a', 'b', 'c'};
    EXPECT_EQ(sha256Hex(abc), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Empty input is hashed like any other and gives a full digest, not an empty string.
    EXPECT_EQ(sha256Hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
}  // namespace kestrova::media
