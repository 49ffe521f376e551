/*
 * Runs a table of picture data URLs through decodePictureDataUrl and compares the problem
 * reported, the byte count and the decoded file. Rows that are accepted cover loose spelling of
 * the header and payload and types corrected from the bytes; the others cover wrong types, damaged
 * payloads and the size limit. One loop checks them all, so a new case needs only a new row.
 */
#include <gtest/gtest.h>

#include "features/thought_editor/media/picture_data_url.h"

namespace kestrova::media {
namespace {

using Problem = PictureDataUrlProblem;

TEST(PictureDataUrl, OnlyWholePicturesOfKeptTypesWithinTheLimit) {
    // The byte count is compared for refused rows too: a picture that is too large still reports
    // its size, while the other problems report 0.
    struct Case {
        std::string url;
        Problem problem;
        std::string mime;  // the stored type when taken
        std::int64_t bytes;
        std::int64_t limit = kMaxSyncableFileBytes;
    };
    // Twelve base64 characters carry nine bytes, less one for the single padding sign, which gives
    // 8.
    const std::string png = "iVBORw0KGgo=";  // the eight bytes of a PNG signature
    // The label still matters where the signature is weak: the same icon bytes are taken under
    // image/x-icon but are damaged under image/png. In the last row twelve characters mean nine
    // bytes, over the limit of 8, so it is tooLarge even though none of its characters is valid
    // base64.
    const std::vector<Case> cases{
        {"data:image/png;base64," + png, Problem::none, "image/png", 8},
        // Any case, parameters, white space in the payload, no padding.
        {" DATA:Image/PNG;name=a.png;BASE64,iVBO Rw0K\nGgo ", Problem::none, "image/png", 8},
        {"data:image/jpg;base64,/9j/4A==", Problem::none, "image/jpeg", 4},
        // The bytes tell the type, not the label.
        {"data:image/png;base64,R0lGODlh", Problem::none, "image/gif", 6},
        {"data:image/gif,GIF89a%00%01", Problem::none, "image/gif", 8},
        {"data:image/x-icon;base64,AAABAAEA", Problem::none, "image/x-icon", 6},
        {"data:image/png;base64,AAABAAEA", Problem::damaged, "", 0},
        {"data:image/svg+xml;base64,PHN2Zz4=", Problem::unsupportedType, "", 0},
        {"data:;base64," + png, Problem::unsupportedType, "", 0},
        {"data:text/html,<p>", Problem::unsupportedType, "", 0},
        {"https://example.org/a.png", Problem::notDataUrl, "", 0},
        {"data:image/png;base64", Problem::damaged, "", 0},
        {"data:image/png;base64,", Problem::damaged, "", 0},
        {"data:image/png;base64,iVB*Rw0KGgo=", Problem::damaged, "", 0},
        {"data:image/png;base64,aGVsbG8gd29ybGQ=", Problem::damaged, "", 0},  // "hello world"
        {"data:image/gif,GIF8%G0", Problem::damaged, "", 0},
        {"data:image/gif,GIF8%4", Problem::damaged, "", 0},
        // The size is known before decoding: at the limit it is refused, broken or not.
        {"data:image/png;base64," + png, Problem::tooLarge, "", 8, 8},
        {"data:image/png;base64," + png, Problem::none, "image/png", 8, 9},
        {"data:image/png;base64,************", Problem::tooLarge, "", 9, 8},
    };
    for (const auto& c : cases) {
        const PictureDataUrl got = decodePictureDataUrl(c.url, c.limit);
        EXPECT_EQ(got.problem, c.problem) << c.url;
        EXPECT_EQ(got.byteCount, c.bytes) << c.url;
        // A file is handed out exactly when there is no problem, so a caller may test either one.
        ASSERT_EQ(got.file.has_value(), c.problem == Problem::none) << c.url;
        if (got.file) {
            EXPECT_EQ(got.file->mimeType, c.mime) << c.url;
            EXPECT_EQ(static_cast<std::int64_t>(got.file->bytes.size()), c.bytes) << c.url;
            // The name is generated: the row with "name=a.png" in its header is held to the same
            // "Image " prefix.
            EXPECT_TRUE(got.file->fileName && got.file->fileName->starts_with("Image ")) << c.url;
        }
    }
}

}  // namespace
}  // namespace kestrova::media
