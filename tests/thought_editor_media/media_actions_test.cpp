// The media blocks' own actions (delete, remove from a row, ungroup, pair, source address) and
// the paste and drop rules (image sniffing, which items are files, names of unnamed files).
#include <gtest/gtest.h>

#include "features/thought_editor/media/local_media_store.h"
#include "features/thought_editor/media/media_actions.h"
#include "features/thought_editor/media/media_nodes.h"
#include "features/thought_editor/media/media_transfer.h"

namespace kestrova::media {
namespace {

using thought_editor::BlockKind;
using thought_editor::Document;
using thought_editor::Editor;

BlockPtr para(const std::string& text, const std::string& id) {
    return thought_editor::makeParagraph(thought_editor::AttributedText::fromUtf8(text),
                                         "paragraph", id);
}

TEST(MediaActions, DeletingKeepsAPlaceForTheCaret) {
    // Deleting the only block may not leave the document empty, so an empty paragraph takes its
    // place. It keeps the id "img", which lets the caret be set at offset 0 of that same id.
    Editor only(Document({makeImageNode("a1", 300, "img")}));
    EXPECT_TRUE(deleteMediaNode(only, "img"));
    ASSERT_EQ(only.document().size(), 1u);
    EXPECT_EQ(only.document().at(0)->id, "img");
    EXPECT_EQ(only.document().at(0)->kind, BlockKind::Paragraph);
    EXPECT_EQ(only.selection()->extent, (thought_editor::DocumentPosition{"img", 0}));

    Editor editor(
        Document({para("before", "p"), makeFileNode("kestrova-media://asset/f", "a.pdf", "file")}));
    EXPECT_TRUE(deleteMediaNode(editor, "file"));
    EXPECT_EQ(editor.document().size(), 1u);
    // The caret goes to the end of the block before the deleted one: "before" has six characters,
    // hence offset 6.
    EXPECT_EQ(editor.selection()->extent, (thought_editor::DocumentPosition{"p", 6}));
    // The function acts on media blocks alone. A paragraph's id is refused with false.
    EXPECT_FALSE(deleteMediaNode(editor, "p"));
    EXPECT_EQ(deletionTextsFor(*makeAudioNode("x"), false)->title, "Delete voice note?");
}

TEST(MediaActions, RowsPairSplitAndShrink) {
    auto left = makeImageNode("a1", 300, "left");
    // The address is written into the block before the document receives it. Pairing must carry it
    // into the row's first cell, and ungrouping must bring it back out to the image.
    std::const_pointer_cast<Block>(left)->metadata["sourceUrl"] = "https://a.test/1";
    Editor editor(
        Document({para("x", "p"), left, makeImageNode("a2", 300, "right"), para("y", "q")}));
    EXPECT_EQ(pairImages(editor, "left", "left"), PairResult::nothing);
    EXPECT_EQ(pairImages(editor, "left", "right"), PairResult::paired);
    ASSERT_EQ(editor.document().size(), 3u);
    const auto row = editor.document().at(1);
    EXPECT_EQ(row->kind, BlockKind::ImageRow);
    EXPECT_EQ(row->split, 50);
    EXPECT_EQ(row->imageRowItems[0].assetId, "a1");
    EXPECT_EQ(row->imageRowItems[0].source, "https://a.test/1");
    EXPECT_EQ(row->imageRowItems[1].assetId, "a2");
    // The redo below has to bring the row back under the same id, because the ungroup step finds
    // it through the row pointer taken before the undo.
    editor.undo();
    EXPECT_EQ(editor.document().size(), 4u) << "pairing is one undo step";
    editor.redo();

    EXPECT_TRUE(ungroupImageRow(editor, row->id));
    ASSERT_EQ(editor.document().size(), 4u);
    EXPECT_EQ(imageSourceUrl(*editor.document().at(1)), "https://a.test/1");
    EXPECT_FALSE(imageSourceUrl(*editor.document().at(2)));
    // The images that come out of a row get new ids, so code holding an id from before the pairing
    // cannot use it to find them.
    EXPECT_NE(editor.document().at(1)->id, "left");

    Editor rows(
        Document({para("x", "p"), makeImageRowNode({{"a1", {}}, {"a2", {}}}, 50, {}, "row")}));
    // A row needs two pictures. Removing cell 0 turns the row into a plain image that shows the
    // remaining a2, and the block keeps the id "row".
    EXPECT_TRUE(deleteImageRowItem(rows, "row", 0));
    const auto single = rows.document().byId("row");
    EXPECT_EQ(single->kind, BlockKind::Image);
    EXPECT_EQ(assetIdFromMediaUri(single->url), "a2");

    Editor web(Document({para("x", "p"), makeImageNode("a1", 300, "img")}));
    auto remote = std::make_shared<Block>(*makeImageNode("x", 300, "remote"));
    // Replacing the address makes this a picture that is not held under the app's own media
    // scheme. Pairing refuses it, since a row's cells name their pictures by asset id.
    remote->url = "https://web.test/p.png";
    web.execute(std::make_shared<thought_editor::InsertNodeRequest>([&] {
        thought_editor::InsertNodeRequest r;
        // Index 2 is the end of the document, behind "p" and "img". The refusal below must leave
        // all three blocks as they are.
        r.index = 2;
        r.block = remote;
        return r;
    }()));
    EXPECT_EQ(pairImages(web, "img", "remote"), PairResult::refusedUnmanaged);
    EXPECT_EQ(web.document().size(), 3u);
}

TEST(MediaActions, SourceAddresses) {
    // Outer spaces are dropped and a missing scheme becomes https. Another scheme, such as ftp,
    // gives no address at all.
    EXPECT_EQ(normalizeWebAddress(" example.com/a "), "https://example.com/a");
    EXPECT_EQ(normalizeWebAddress("ftp://x.test"), std::nullopt);
    EXPECT_EQ(normalizeWebAddress(""), std::nullopt);
    Editor editor(Document({para("x", "p"), makeImageNode("a1", 300, "img")}));
    EXPECT_TRUE(setImageSource(editor, "img", "example.com"));
    EXPECT_EQ(imageSourceUrl(*editor.document().byId("img")), "https://example.com");
    EXPECT_FALSE(setImageSource(editor, "img", "https://example.com"));
    // A blank address removes the stored one, and that counts as a change because there was one to
    // remove.
    EXPECT_TRUE(setImageSource(editor, "img", " "));
    EXPECT_FALSE(imageSourceUrl(*editor.document().byId("img")));

    Editor rows(
        Document({para("x", "p"), makeImageRowNode({{"a1", {}}, {"a2", {}}}, 50, {}, "row")}));
    EXPECT_TRUE(setImageRowItemSource(rows, "row", 1, "web.test/p"));
    EXPECT_EQ(rows.document().byId("row")->imageRowItems[1].source, "https://web.test/p");
    EXPECT_FALSE(rows.document().byId("row")->imageRowItems[0].source);
    EXPECT_FALSE(setImageRowItemSource(rows, "row", 2, "web.test")) << "no such cell";
    EXPECT_FALSE(setImageRowItemSource(rows, "row", 0, "ftp://x")) << "empty stays empty";
    // An address that cannot be normalized counts as none. It clears cell 1, which had a source,
    // but made no edit in cell 0 above, which had none.
    EXPECT_TRUE(setImageRowItemSource(rows, "row", 1, "ftp://x")) << "invalid clears";
    EXPECT_FALSE(rows.document().byId("row")->imageRowItems[1].source);
}

std::vector<std::uint8_t> bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

TEST(MediaTransfer, SniffingAndItemRules) {
    EXPECT_EQ(sniffImageMime(std::vector<std::uint8_t>{255, 216, 255}), "image/jpeg");
    // RIFF is a container shared by several formats, so the four letters at offset 8 decide: WAVE
    // is no image and WEBP is.
    EXPECT_EQ(sniffImageMime(bytes("RIFF....WAVE")), std::nullopt);
    EXPECT_EQ(sniffImageMime(bytes("RIFF....WEBP")), "image/webp");
    // A TIFF signature in this byte order takes four bytes. The first three alone must not match,
    // nor may the check read past the end of such short input.
    EXPECT_EQ(sniffImageMime(std::vector<std::uint8_t>{73, 73, 42}), std::nullopt);
    EXPECT_EQ(sniffImageMime(std::vector<std::uint8_t>{73, 73, 42, 0}), "image/tiff");
    // The brand is read at offset 8, behind "ftyp" at offset 4. The first four bytes hold the box
    // length and take no part in the match.
    EXPECT_EQ(sniffImageMime(bytes("....ftypheic")), "image/heic");
    EXPECT_EQ(sniffImageMime(bytes("....ftypmif1")), "image/heif");
    EXPECT_EQ(clipboardImageFormatFor(bytes("GIF89a"), std::nullopt), "image/gif");
    // With no bytes to sniff, the declared type is used after trimming and lowercasing, and
    // "image/jpg" is turned into the registered name "image/jpeg".
    EXPECT_EQ(clipboardImageFormatFor({}, " Image/JPG "), "image/jpeg");
    const std::string name = defaultPastedImageName();
    // The prefix "Image " takes six characters, which leaves five for the part that varies.
    ASSERT_EQ(name.size(), 11u);
    EXPECT_TRUE(name.starts_with("Image "));
    // Only the last extension is cut off, so ".final" stays, while underscores and hyphens become
    // spaces. A leading dot starts a name and not an extension, as the next case shows.
    EXPECT_EQ(attachmentTitleFromFileName("summer_trip-2024.final.jpg"), "summer trip 2024.final");
    EXPECT_EQ(attachmentTitleFromFileName(".bashrc"), ".bashrc");
    EXPECT_EQ(attachmentTitleFromFileName("  "), "Attachment");
}

}  // namespace
}  // namespace kestrova::media
