// What the clipboard and drops make of other programs' data, and what the app's entries offer.
#include "clipboard/clipboard_formats.h"
#include "clipboard/clipboard_payload.h"
#include "plugin_test_support.h"

namespace kestrova::platform::plugin {
namespace {

// Feeds hand-written bytes, shaped like the data other programs put on the clipboard, to the
// parsing, sniffing and image conversion functions and compares the results with literals. The two
// helpers turn strings and generated pictures into the byte vectors these functions take. The
// tests share no state.
Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// An encoded picture of `width` x `height` in one colour.
Bytes encodedImage(const char* type, int width, int height, guint32 rgba = 0xff0000ff) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    // The colour is packed as red, green, blue, alpha, so the default 0xff0000ff is opaque red.
    gdk_pixbuf_fill(pixbuf, rgba);
    gchar* buffer = nullptr;
    gsize size = 0;
    // This has to be EXPECT: the ASSERT macros return without a value, which does not compile in a
    // function that returns Bytes.
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, nullptr, nullptr));
    Bytes bytes(buffer, buffer + size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return bytes;
}

TEST(ClipboardFormats, UriListsAndFilePaths) {
    const auto uris = parseUriList(
        "# dragged from a file manager\r\n"
        "file:///home/user/My%20Notes/a%C3%A9.txt\r\n"
        "\r\n"
        "https://example.org/x\r\n"
        "file://localhost/tmp/b.png\r\n"
        "file://fileserver/share/c.pdf\r\n");
    // Of the six lines the comment and the blank one are dropped, which leaves four.
    ASSERT_EQ(uris.size(), 4u);
    EXPECT_EQ(uris[1], "https://example.org/x");
    // Only two of the four name local files: the web address and the file on another host are left
    // out, while localhost counts as this machine. Percent escapes are decoded, so %20 becomes a
    // space and %C3%A9 becomes é.
    EXPECT_EQ(localPathsOf(uris),
              (std::vector<std::string>{"/home/user/My Notes/aé.txt", "/tmp/b.png"}));
    // In this format the first line is the operation, not a file, and lines end in a bare newline.
    EXPECT_EQ(parseCopiedFiles("copy\nfile:///tmp/a.txt\nfile:///tmp/b.txt"),
              (std::vector<std::string>{"file:///tmp/a.txt", "file:///tmp/b.txt"}));
    EXPECT_TRUE(parseUriList("").empty());
}

TEST(ClipboardFormats, HtmlInTheEncodingsOtherProgramsUse) {
    const std::string html = "<b>Grüße</b> ✓";
    EXPECT_EQ(htmlText(bytesOf(html)), html);
    // A UTF-8 byte-order mark in front and NUL bytes at the end must both be stripped.
    EXPECT_EQ(htmlText(bytesOf("\xEF\xBB\xBF" + html + std::string(2, '\0'))), html);

    // UTF-16LE with a byte-order mark, as browsers put it on the clipboard.
    gsize written = 0;
    gchar* utf16 = g_convert(html.c_str(), -1, "UTF-16LE", "UTF-8", nullptr, &written, nullptr);
    // Converting to UTF-16LE by name writes no byte-order mark, so it is added here. The explicit
    // length matters because UTF-16 text contains zero bytes.
    const Bytes le = bytesOf("\xFF\xFE" + std::string(utf16, written));
    g_free(utf16);
    EXPECT_EQ(htmlText(le), html);

    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 cannot continue one.
    EXPECT_EQ(htmlText(Bytes{0xC3, 0x28}), std::nullopt) << "not text";
}

TEST(ClipboardFormats, ImageTypesFromTheLeadingBytes) {
    // The last three rows are near misses: a TIFF mark cut short, a RIFF file that is not WebP,
    // and no bytes. The lengths 16 and 4 keep the zero bytes that a plain C string would end at.
    const std::pair<Bytes, const char*> cases[] = {
        {Bytes{137, 'P', 'N', 'G', 13, 10}, "image/png"},
        {Bytes{0xFF, 0xD8, 0xFF, 0xE0}, "image/jpeg"},
        {bytesOf("GIF89a"), "image/gif"},
        {bytesOf(std::string("RIFF\x10\0\0\0WEBPVP8 ", 16)), "image/webp"},
        {Bytes{'I', 'I', 42, 0}, "image/tiff"},
        {Bytes{'M', 'M', 0, 42}, "image/tiff"},
        {bytesOf(std::string("BM\x36\0", 4)), "image/bmp"},
        {Bytes{'I', 'I', 42}, ""},
        {bytesOf(std::string("RIFF\x10\0\0\0WAVEfmt ", 16)), ""},
        {Bytes{}, ""},
    };
    for (const auto& [bytes, mime] : cases)
        EXPECT_EQ(sniffImageMimeType(bytes), mime);
}

TEST(ClipboardFormats, EntriesOfferTheirPartsAndRefuseNothingOrBrokenImages) {
    auto empty = SelectionPayload::fromContent({});
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().code, "invalid_argument");

    ClipboardContent broken;
    broken.image = EncodedImage{bytesOf("not an image"), ""};
    EXPECT_EQ(SelectionPayload::fromContent(broken).error().code, "invalid_argument");

    ClipboardContent unnamed;
    // Data without a format name could not be asked for by a reader, so the entry is refused.
    unnamed.data = {{"", bytesOf("x")}};
    EXPECT_EQ(SelectionPayload::fromContent(unnamed).error().code, "invalid_argument");

    const Bytes jpeg = encodedImage("jpeg", 8, 6);
    auto png = toPng(jpeg);
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(sniffImageMimeType(*png), "image/png");
    // The GIF signature alone is not enough: conversion has to decode the picture, and failure
    // gives an empty optional.
    EXPECT_EQ(toPng(bytesOf("GIF89a but broken")), std::nullopt);
}

}  // namespace
}  // namespace kestrova::platform::plugin
