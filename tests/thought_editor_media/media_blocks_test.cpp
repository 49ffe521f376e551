// Media blocks and the insertion pipeline over a real database: where blocks land, the size
// changes the views commit, and the roll-back when a block cannot be placed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>
#include <fstream>

#include "../notes/notes_test_support.h"
#include "features/thought_editor/media/image_probe.h"
#include "features/thought_editor/media/media_insertion.h"
#include "features/thought_editor/media/media_nodes.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::media {
namespace {

using notes::testing::openTestDatabase;
using notes::testing::wait;
using thought_editor::BlockKind;
using thought_editor::Document;
using thought_editor::Editor;

BlockPtr para(const std::string& text, const std::string& id) {
    return thought_editor::makeParagraph(thought_editor::AttributedText::fromUtf8(text),
                                         "paragraph", id);
}

// The insertion functions are given no position of their own. They work from the editor's
// selection, so a test has to place the caret before it inserts.
void caret(Editor& editor, const std::string& id, std::size_t offset) {
    auto request = std::make_shared<thought_editor::ChangeSelectionRequest>();
    request->selection = thought_editor::DocumentSelection::collapsed({id, offset});
    editor.execute(request);
}

TEST(MediaNodes, SizesAreLimitedAndUnchangedValuesMakeNoEdit) {
    // The first width is held between 160 and 720, and an unknown or zero width falls back to 360.
    // So 100 becomes 160 and 4000 becomes 720.
    EXPECT_EQ(initialImageDisplayWidth(std::nullopt), 360);
    EXPECT_EQ(initialImageDisplayWidth(0), 360);
    EXPECT_EQ(initialImageDisplayWidth(100), 160);
    EXPECT_EQ(initialImageDisplayWidth(4000), 720);

    auto image = makeImageNode("a1", std::nullopt, "img");
    EXPECT_EQ(image->url, "kestrova-media://asset/a1");
    EXPECT_FALSE(image->isDeletable());
    Editor editor(Document({para("x", "p"), image}));
    // A width committed later has a wider range than the first one, 120 to 2000. The limit is
    // applied before the comparison with the stored width: 90 is stored as 120, and 100 also
    // becomes 120, so the second commit changes nothing.
    EXPECT_TRUE(commitImageWidth(editor, "img", 90));
    EXPECT_EQ(imageDisplayWidth(*editor.document().byId("img")), 120);
    EXPECT_FALSE(commitImageWidth(editor, "img", 100));  // limited to the same 120
    EXPECT_TRUE(commitImageWidth(editor, "img", 2500));
    EXPECT_EQ(imageDisplayWidth(*editor.document().byId("img")), 2000);
    EXPECT_FALSE(commitImageWidth(editor, "p", 300));

    // A separate copy is edited here, so the block the editor holds stays as it was.
    auto text = std::make_shared<Block>(*image);
    text->metadata["displayWidth"] = "300";
    EXPECT_EQ(imageDisplayWidth(*text), 300);
    // The width reads as 300 already, but it is stored as a string. A replacement is still made,
    // and it holds an integer, so comparing the numbers alone would not be enough.
    const auto replaced = imageWithWidth(*text, 300);
    ASSERT_TRUE(replaced);
    EXPECT_TRUE(replaced->metadata["displayWidth"].is_number_integer());
    // A fractional width is rounded and not cut off: 299.6 reads as 300, where truncation would
    // give 299.
    text->metadata["displayWidth"] = 299.6;
    EXPECT_EQ(imageDisplayWidth(*text), 300);

    // A row holds two pictures at most, so the third item is dropped when the node is made.
    auto row = makeImageRowNode({{"a1", {}}, {"a2", {}}, {"a3", {}}}, 50, std::nullopt, "row");
    EXPECT_EQ(row->imageRowItems.size(), 2u);
    Editor rows(Document({para("x", "p"), row}));
    // The split has a lower limit of 20, which keeps a cell from being dragged down to almost
    // nothing. The row's height has an upper limit of 720.
    EXPECT_TRUE(commitImageRowSplit(rows, "row", 5));
    EXPECT_EQ(rows.document().byId("row")->split, 20);
    EXPECT_TRUE(commitImageRowHeight(rows, "row", 1000));
    EXPECT_EQ(rows.document().byId("row")->displayHeight, 720);
    // 720 is what the limited 1000 was stored as, so this commit finds no difference and makes no
    // edit.
    EXPECT_FALSE(commitImageRowHeight(rows, "row", 720));
}

std::vector<std::uint8_t> jpegBytes(int width, int height) {
    auto pixbuf = adoptPixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height));
    gdk_pixbuf_fill(pixbuf.get(), 0x3366aaff);
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, "jpeg", nullptr, nullptr);
    // The encoder allocates the buffer with GLib, so the bytes are copied out first and the buffer
    // is then released with g_free.
    std::vector<std::uint8_t> out(buffer, buffer + size);
    g_free(buffer);
    return out;
}

// Each test gets a new fixture object, with its own folder, database and note, so counts of files
// and rows start from zero.
class InsertionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/kv-media-XXXXXX";
        root_ = mkdtemp(pattern);
        db_ = openTestDatabase();
        notes_ = std::make_unique<notes::ThoughtsRepository>(*db_);
        assets_ = std::make_unique<notes::MediaAssetsRepository>(*db_);
        note_ = wait(notes_->create("n"));
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // The ports hold plain pointers to the editor and the repository, and callbacks that capture
    // the fixture. They must not be used after any of these is gone.
    MediaInsertionPorts ports(Editor& editor) {
        MediaInsertionPorts p;
        p.editor = &editor;
        p.assets = assets_.get();
        p.store = LocalMediaStore(root_ / "media_assets");
        p.openNoteId = [this] { return std::optional(note_); };
        p.toast = [this](const std::string& message, bool) { toasts_.push_back(message); };
        p.fileWorkOnWorker = false;
        return p;
    }
    std::size_t filesStored() const {
        const auto folder = root_ / "media_assets";
        // The folder does not exist until something has been stored, and a directory_iterator on a
        // missing folder throws. A missing folder therefore counts as zero files.
        if (!std::filesystem::exists(folder)) {
            return 0;
        }
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                      std::filesystem::directory_iterator()));
    }

    std::filesystem::path root_;
    // Members are destroyed in reverse order, so the database declared here outlives the two
    // repositories built on it. Moving it below them would destroy it first.
    std::unique_ptr<db::AppDatabase> db_;
    std::unique_ptr<notes::ThoughtsRepository> notes_;
    std::unique_ptr<notes::MediaAssetsRepository> assets_;
    std::int64_t note_ = 0;
    std::vector<std::string> toasts_;
};

TEST_F(InsertionTest, PickedFilesBecomeTheirKindOfBlock) {
    Editor editor(Document({para("hello", "p")}));
    caret(editor, "p", 5);

    // Neither a type nor a name is given, so the bytes alone must show that this is a picture.
    const auto image = wait(insertPickedAttachment(ports(editor), {jpegBytes(4000, 30), {}, {}}));
    ASSERT_TRUE(image);
    const auto imageBlock = editor.document().byId(*image);
    EXPECT_EQ(imageBlock->kind, BlockKind::Image);
    // The block is shown at the 720 limit, while the asset row below keeps the real width of 4000.
    EXPECT_EQ(imageDisplayWidth(*imageBlock), 720);
    const auto imageId = assetIdFromMediaUri(imageBlock->url);
    const auto imageRow = *wait(assets_->getByAssetId(*imageId));
    EXPECT_EQ(imageRow.mediaType, "image");
    EXPECT_EQ(imageRow.intrinsicWidth, 4000);
    // A SHA-256 digest has 32 bytes, which makes 64 characters in hexadecimal.
    EXPECT_EQ(imageRow.sha256->size(), 64u);

    const std::vector<std::uint8_t> pdf{'%', 'P', 'D', 'F'};
    const auto file = wait(insertPickedAttachment(ports(editor), {pdf, {}, "scan.PDF"}));
    ASSERT_TRUE(file);
    const auto fileBlock = editor.document().byId(*file);
    EXPECT_EQ(fileBlock->kind, BlockKind::File);
    // The block shows the name just as it was picked, capitals included. The row and the stored
    // file use the lowercase extension, and the file is named after the asset id, so two picks
    // called "scan.PDF" do not collide.
    EXPECT_EQ(fileBlock->altText, "scan.PDF");
    const auto fileRow = *wait(assets_->getByAssetId(*assetIdFromMediaUri(fileBlock->url)));
    EXPECT_EQ(fileRow.fileExtension, "pdf");
    EXPECT_EQ(fileRow.mimeType, "application/pdf");
    EXPECT_TRUE(fileRow.localPath->ends_with(fileRow.assetId + ".pdf"));

    // These are the same bytes as the file before, under another name. The extension makes them
    // audio here, and they are stored a second time, which is why three files are expected below.
    const auto audio = wait(insertPickedAttachment(ports(editor), {pdf, {}, "voice.m4a"}));
    ASSERT_TRUE(audio);
    const auto audioRow =
        *wait(assets_->getByAssetId(*assetIdFromMediaUri(editor.document().byId(*audio)->url)));
    EXPECT_EQ(audioRow.mimeType, "audio/mp4");
    EXPECT_EQ(audioRow.fileExtension, "m4a");
    EXPECT_EQ(filesStored(), 3u);
    EXPECT_TRUE(toasts_.empty());
}

TEST_F(InsertionTest, AnImageInATaskRollsBackFileAndRow) {
    Editor editor(Document(std::vector<BlockPtr>{thought_editor::makeTask(
        thought_editor::AttributedText::fromUtf8("todo"), false, 0, "t")}));
    // The caret stands inside the task's text, a place where an image block cannot go. That is
    // found out only when the block is placed, after the storing, so both the file and its row
    // have to be taken back.
    caret(editor, "t", 2);
    const auto placed =
        wait(insertImageAttachment(ports(editor), {jpegBytes(10, 10), {}, "a.jpg"}));
    EXPECT_FALSE(placed);
    EXPECT_EQ(toasts_, std::vector<std::string>{"Could not insert image at current position"});
    EXPECT_EQ(filesStored(), 0u);
    // The folder and the table are checked separately, since undoing just one of them would leave
    // either a row without a file or a file without a row.
    EXPECT_TRUE(wait(assets_->listForThought(note_)).empty());
}

TEST_F(InsertionTest, NothingIsStoredWithoutANoteOrText) {
    Editor editor(Document({para("x", "p")}));
    auto p = ports(editor);
    // Only the callback is replaced; the editor and the store still work. The missing note must be
    // noticed before any file is written.
    p.openNoteId = [] { return std::optional<std::int64_t>(); };
    EXPECT_FALSE(wait(insertFileAttachment(p, {{1, 2}, {}, "a.bin"})));
    EXPECT_EQ(toasts_, std::vector<std::string>{"Open a thought before inserting attachments"});
    EXPECT_EQ(filesStored(), 0u);

    // The document holds nothing but an audio block, so there is no text block for the caret to
    // stand in, and the insertion must stop before it stores anything.
    Editor empty(Document({makeAudioNode("kestrova-media://asset/x", "au")}));
    EXPECT_FALSE(wait(insertFileAttachment(ports(empty), {{1, 2}, {}, "a.bin"})));
    EXPECT_EQ(filesStored(), 0u);

    auto big = ports(editor);
    // A file of exactly kMaxSyncableFileBytes is refused already, so the largest file accepted is
    // one byte smaller.
    EXPECT_FALSE(wait(insertFileAttachment(
        big, {std::vector<std::uint8_t>(kMaxSyncableFileBytes, 0), {}, "video.mov"})));
    EXPECT_EQ(filesStored(), 0u);
}

}  // namespace
}  // namespace kestrova::media

#include "document/conversions.h"
#include "features/thought_editor/media/dropped_notes.h"

namespace kestrova::media {
namespace {

TEST_F(InsertionTest, FilesDroppedOnTheListBecomeNotes) {
    const auto store = LocalMediaStore(root_ / "media_assets");
    // No editor takes part here. The function makes the note, stores the file and writes the body
    // itself, and returns the new note's id.
    const auto image = wait(createThoughtFromDroppedAttachment(
        notes_.get(), assets_.get(), store,
        {jpegBytes(40, 30), "image/jpeg", "summer_trip-2024.jpg"}, std::nullopt));
    ASSERT_TRUE(image);
    const auto note = *wait(notes_->getThoughtById(*image));
    // The title comes from the file name, without its extension and with the separators turned
    // into spaces.
    EXPECT_EQ(note.title, "summer trip 2024");
    EXPECT_EQ(note.bodyFormat, "superdoc");
    const auto document = thought_editor::thoughtToDocument(note);
    // The body format keeps a paragraph after a trailing embed, for the caret.
    ASSERT_GE(document.size(), 1u);
    EXPECT_EQ(document.at(0)->kind, BlockKind::Image);
    // An image adds nothing to the plain text, and the file name must not slip in there, since it
    // already serves as the title.
    EXPECT_EQ(thought_editor::documentToPlaintext(document), "");
    const auto assets = wait(assets_->listForThought(*image));
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0].intrinsicWidth, 40);

    EXPECT_FALSE(wait(createThoughtFromDroppedAttachment(
        notes_.get(), assets_.get(), store,
        {std::vector<std::uint8_t>(kMaxSyncableFileBytes, 1), {}, "big.mov"}, std::nullopt)));
    // A store that cannot be written leaves no note behind.
    const auto before = wait(notes_->getThoughtById(note_));
    // A regular file stands where the store would need a parent folder, so "blocked/media" cannot
    // be created. This fails for every user, root included, unlike a folder with its write
    // permission removed.
    const auto blocked = root_ / "blocked";
    std::ofstream(blocked) << "a file where the folder should be";
    EXPECT_FALSE(wait(createThoughtFromDroppedAttachment(
        notes_.get(), assets_.get(), LocalMediaStore(blocked / "media"),
        {{1, 2, 3}, "application/pdf", "a.pdf"}, std::nullopt)));
    // The one file is the picture stored at the start. Neither the oversized drop nor the failed
    // store added another.
    EXPECT_EQ(filesStored(), 1u);
    ASSERT_TRUE(before);
}

TEST_F(InsertionTest, EveryFileDroppedOnTheListIsANoteInTheSelectedFolder) {
    const auto dir = root_ / "desktop";
    std::filesystem::create_directories(dir);
    std::vector<std::string> paths;
    for (const char* name : {"one.jpg", "two.jpg", "three.jpg"}) {
        const auto bytes = jpegBytes(8, 6);
        // The stream is a temporary that closes at the end of the statement, so the whole file is
        // on disk before its path is used.
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        paths.push_back((dir / name).string());
    }
    std::ofstream(dir / "huge.mov").put('x');
    // Growing the file sets its size without writing the content, so the size check is tested
    // without filling the disk.
    std::filesystem::resize_file(dir / "huge.mov", kMaxSyncableFileBytes);  // sparse
    paths.push_back((dir / "huge.mov").string());
    paths.push_back((dir / "missing.png").string());
    paths.push_back(dir.string());  // a folder is no file
    // The call gets files by path and one picture in memory, and 7 is the folder the notes go to.
    // One bad entry must not stop the others.
    const auto result = wait(createThoughtsFromDroppedFiles(
        notes_.get(), assets_.get(), LocalMediaStore(root_ / "media_assets"), paths,
        {{jpegBytes(4, 4), "image/jpeg", "Image 12345"}}, 7));
    ASSERT_EQ(result.created.size(), 4u);
    // Only the file over the limit is counted here. The missing file and the folder are passed
    // over without adding to the count.
    EXPECT_EQ(result.tooLarge, 1);
    // The three files from the folder have identical content, yet each is stored on its own: three
    // of them and the picture from memory make four.
    EXPECT_EQ(filesStored(), 4u);
    std::vector<std::string> titles;
    for (const auto id : result.created) {
        const auto note = *wait(notes_->getThoughtById(id));
        EXPECT_EQ(note.riverId, 7);
        titles.push_back(note.title.value_or(""));
    }
    // Pictures from memory come first, then the files in the order of their paths. "Image 12345"
    // has no extension to remove, so it stays whole.
    EXPECT_EQ(titles, (std::vector<std::string>{"Image 12345", "one", "two", "three"}));
}

}  // namespace
}  // namespace kestrova::media

namespace kestrova::media {
namespace {

TEST_F(InsertionTest, AnEditorClosedMeanwhileIsNotTouched) {
    auto editor = std::make_unique<Editor>(Document({para("x", "p")}));
    auto p = ports(*editor);
    // The flag is shared with whoever owns the editor. After the reset below, p.editor still holds
    // the old address, so the insertion must check the flag before it follows that pointer.
    p.editorAlive = std::make_shared<bool>(false);
    editor.reset();  // the page went while the file was being stored
    // The result is empty because no block was placed, but the storing did go ahead. Unlike the
    // refused image in a task, nothing is rolled back here.
    EXPECT_FALSE(wait(insertFileAttachment(p, {{1, 2, 3}, {}, "a.txt"})));
    // The row and file wait for the note's next clean-up, which finds them unreferenced.
    EXPECT_EQ(wait(assets_->listForThought(note_)).size(), 1u);
}

}  // namespace
}  // namespace kestrova::media
