// Media the note no longer shows are cleaned up after the media scan, except those an undo step
// still shows: undo never brings back a broken image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "editor_state_support.h"

namespace kestrova::thought_editor {
namespace {

using namespace std::chrono_literals;

// Runs the editor against real files in a temporary folder and rows in the media table, then moves
// time past the media scan to see which of them survive. The fixture supplies the folder, the
// repository and helpers that add an asset or read its deleted flag. Each test hands the
// repository and folder to the editor's services before init, edits the note through requests, and
// disposes the editor at the end.
class MediaCleanupTest : public ::testing::Test, public testing::EditorStateFixture {
  protected:
    // The process id keeps test processes running at the same time out of each other's folder.
    // Tests within one process reuse the name, which works because the destructor removes the
    // folder.
    MediaCleanupTest() {
        dir = std::filesystem::temp_directory_path() /
              ("kestrova-media-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    ~MediaCleanupTest() override { std::filesystem::remove_all(dir); }

    // Writes a three-byte placeholder file as well as the row, so a test can check the file and
    // the deleted flag separately.
    std::string addAsset(std::int64_t note, const std::string& id) {
        const auto path = (dir / (id + ".png")).string();
        std::ofstream(path) << "png";
        notes::NewMediaAsset asset;
        asset.assetId = id;
        asset.thoughtId = note;
        asset.mediaType = "image";
        asset.localPath = path;
        wait(media.createAsset(asset));
        return path;
    }
    bool assetDeleted(const std::string& id) {
        const auto rows =
            wait(db->customSelect("SELECT deleted FROM media_assets WHERE asset_id = ?", {id}));
        // This expectation does not stop the test, so the return below checks for an empty result
        // before reading the first row.
        EXPECT_EQ(rows.size(), 1U);
        return !rows.empty() && rows[0].read<bool>("deleted");
    }

    std::filesystem::path dir;
    notes::MediaAssetsRepository media{*db};
};

TEST_F(MediaCleanupTest, MediaAnUndoStepShowsAreKept) {
    const auto id = createNote("Title\nbody");
    const std::string kept = addAsset(id, "keep-1");
    const std::string gone = addAsset(id, "gone-2");
    ThoughtEditorServices s = services();
    s.media = &media;
    s.mediaFolder = dir;
    ThoughtEditorState state(id, s);
    state.init();
    settle();

    auto image = std::make_shared<Block>();
    image->id = newNodeId();
    image->kind = BlockKind::Image;
    image->url = mediaLinkForAsset("keep-1");
    auto insert = std::make_shared<InsertNodeRequest>();
    insert->index = 1;
    insert->block = image;
    state.editor().execute(insert);
    // The pause must outlast the 400 ms checkpoint delay. If the image were removed sooner, no
    // history entry would hold it and keep-1 would have nothing to keep it.
    advance(450ms);  // saved, and an undo entry shows the image
    auto remove = std::make_shared<DeleteNodeRequest>();
    remove->nodeId = image->id;
    state.editor().execute(remove);
    advance(3s);  // the media scan, then the clean-up

    // gone-2 was never shown in the note or in an undo step, so both its row and its file go.
    EXPECT_TRUE(assetDeleted("gone-2"));
    EXPECT_FALSE(std::filesystem::exists(gone));
    EXPECT_FALSE(assetDeleted("keep-1")) << "an undo step still shows it";
    EXPECT_TRUE(std::filesystem::exists(kept));
    state.dispose();
}

TEST_F(MediaCleanupTest, OnlyFilesInsideTheMediaFolderGoAndOrphansAreSwept) {
    const auto id = createNote("Title\nbody");
    // Sits beside the media folder, not in it, so the fixture's destructor does not remove it and
    // the test does so itself.
    const auto outside = dir.parent_path() / ("kestrova-outside-" + std::to_string(::getpid()));
    std::ofstream(outside) << "keep";
    notes::NewMediaAsset hostile;
    hostile.assetId = "hostile";
    hostile.thoughtId = id;
    hostile.localPath = "file://" + outside.string();
    wait(media.createAsset(hostile));
    const auto orphan = dir / "no-row.jpg";
    std::ofstream(orphan) << "x";
    // Backdated by two hours because age decides here: neither this file nor young.jpg has a row,
    // yet only the old one is swept.
    std::filesystem::last_write_time(
        orphan, std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
    const auto young = dir / "young.jpg";
    std::ofstream(young) << "x";

    ThoughtEditorServices s = services();
    s.media = &media;
    s.mediaFolder = dir;
    ThoughtEditorState state(id, s);
    state.init();
    settle();
    addAsset(id, "shown");
    auto image = std::make_shared<Block>();
    image->id = newNodeId();
    image->kind = BlockKind::Image;
    image->url = mediaLinkForAsset("shown");
    auto insert = std::make_shared<InsertNodeRequest>();
    insert->index = 1;
    insert->block = image;
    state.editor().execute(insert);
    advance(450ms);
    advance(3s);

    // The row is marked deleted although its file stays: the folder limit applies to the file, not
    // to the row.
    EXPECT_TRUE(assetDeleted("hostile"));
    EXPECT_TRUE(std::filesystem::exists(outside)) << "a row never deletes outside the folder";
    EXPECT_FALSE(std::filesystem::exists(orphan));
    EXPECT_TRUE(std::filesystem::exists(young));
    std::filesystem::remove(outside);
    state.dispose();
}

}  // namespace
}  // namespace kestrova::thought_editor
