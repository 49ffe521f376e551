// A message's attachments: the stored JSON both ways (and what a damaged element costs), the
// context text for the model, and images recognised by their first bytes.
#include <gtest/gtest.h>

#include "features/ai/chat/models/ai_ingested_attachment.h"

namespace kestrova::ai {
namespace {

// Three attachments go through the stored text and back: an image with bytes, the same image with
// an empty byte list, and a draft that sets the fields an image leaves alone.
TEST(ChatAttachments, ImagesAndDraftsRoundTrip) {
    AiIngestedAttachment image;
    image.id = "img-1";
    image.label = "cat.png";
    image.mimeType = "image/png";
    image.bytes = std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'};
    AiIngestedAttachment empty = image;
    empty.id = "img-2";
    empty.bytes = std::vector<std::uint8_t>{};
    AiIngestedAttachment draft;
    draft.id = "d-1";
    draft.label = "Plan";
    draft.kind = AiIngestedAttachmentKind::thoughtDraft;
    draft.content = "  body  ";
    draft.riverId = 4;
    draft.dismissed = true;
    const std::string text = encodeAttachmentList({image, empty, draft});
    EXPECT_EQ(text.find("\"bytes\":\"\""), std::string::npos);  // empty bytes are not written
    const auto back = decodeAttachmentList(text);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0], image);
    // The empty byte list is left out of the JSON, so this one is checked for having no image
    // bytes and not for full equality.
    EXPECT_FALSE(back[1].hasImageBytes());
    EXPECT_EQ(back[2], draft);
    // Of the three, only the first has bytes to give the model as an image.
    EXPECT_EQ(attachmentImageInputs(back).size(), 1u);
    EXPECT_EQ(encodeAttachmentList({}), "[]");
    // An empty column and broken JSON both read as no attachments; neither throws.
    EXPECT_TRUE(decodeAttachmentList(std::string("")).empty());
    EXPECT_TRUE(decodeAttachmentList(std::string("{broken")).empty());
}

TEST(ChatAttachments, ADamagedElementCostsOnlyItselfAndSurvivesTheWriteBack) {
    // Five elements, each a different case: a bare number, an empty id, a good draft, a draft
    // whose riverId is a string where a number belongs, and one with nothing but an id.
    const std::string column =
        R"([1, {"id": "", "label": "x"}, {"id": "d", "kind": "thoughtDraft", "content": "c"},)"
        R"( {"id": "bad", "kind": "thoughtDraft", "riverId": "7"}, {"id": "n"}])";
    const auto read = decodeAttachmentColumn(column);
    ASSERT_EQ(read.attachments.size(), 2u);  // the number and the empty id are dropped
    EXPECT_EQ(read.attachments[0].id, "d");
    // The element with only an id is still read, and its missing label becomes "Attachment".
    EXPECT_EQ(read.attachments[1].label, "Attachment");
    ASSERT_EQ(read.undecoded.size(), 1u);
    // Saving a change (a dismissed draft) writes the damaged element back as it was.
    auto changed = read.attachments;
    changed[0] = changed[0].copyWith(true, std::nullopt);
    // The undecoded elements must be handed back to the encoder here, or saving would delete them
    // from the column.
    const std::string written = encodeAttachmentList(changed, read.undecoded);
    EXPECT_NE(written.find(R"({"id":"bad","kind":"thoughtDraft","riverId":"7"})"),
              std::string::npos);
    EXPECT_TRUE(decodeAttachmentList(written)[0].dismissed);
}

TEST(ChatAttachments, ContextTextIsHeaderedTrimmedAndCapped) {
    AiIngestedAttachment image;
    image.id = "i";
    image.label = "pic";
    AiIngestedAttachment draft;
    draft.id = "d";
    draft.label = "Title";
    draft.kind = AiIngestedAttachmentKind::thoughtDraft;
    draft.content = "  body  ";
    EXPECT_EQ(attachmentContextText({image, draft}),
              "Attached local context:\n\n[Thought draft] Title\nbody\n");
    // An image adds no context text, and without any text the heading is left out too.
    EXPECT_EQ(attachmentContextText({image}), "");
    draft.content = std::string(20000, 'a');
    const std::string capped = attachmentContextText({draft});
    // The cap covers the heading as well as the body: 16000 bytes are kept, then the ellipsis adds
    // its 3 UTF-8 bytes.
    EXPECT_EQ(capped.size(), 16000 + std::string("…").size());
    // The first 6 characters are "abc" and three spaces; the trailing spaces go before the
    // ellipsis is added.
    EXPECT_EQ(capToolText("abc   def", 6), "abc…");
}

TEST(ChatAttachments, ImageKindsByLeadingBytes) {
    using namespace std::literals;
    auto bytes = [](std::string_view text) {
        return std::vector<std::uint8_t>(text.begin(), text.end());
    };
    // Inputs that contain a zero byte need an explicit length or the sv suffix, since a plain
    // literal would end at the first zero. The ftyp cases differ only in the brand after that
    // word, and one byte less than a full brand gives no type.
    const std::vector<std::pair<std::vector<std::uint8_t>, std::optional<std::string>>> cases = {
        {{0xFF, 0xD8, 0xFF, 0xE0}, "image/jpeg"},
        {{0x89, 'P', 'N', 'G', 0x0D}, "image/png"},
        {bytes("GIF89a"), "image/gif"},
        {bytes("RIFF\x01\x02\x03\x04WEBPVP8"), "image/webp"},
        {bytes("BMxx"), "image/bmp"},
        {bytes(std::string_view("II*\0", 4)), "image/tiff"},
        {bytes(std::string_view("MM\0*", 4)), "image/tiff"},
        {bytes("\0\0\0\030ftypheic"sv), "image/heic"},
        {bytes("\0\0\0\030ftypmif1"sv), "image/heif"},
        {bytes("\0\0\0\030ftypavif"sv), "image/avif"},
        {bytes("\0\0\0\030ftypavi"sv), std::nullopt},  // 11 bytes
        {bytes("\0\0\0\030ftypisom"sv), std::nullopt},
        {bytes("hello"), std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(sniffImageMimeType(input), expected);
    }
}

}  // namespace
}  // namespace kestrova::ai
