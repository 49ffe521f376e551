// Round trips through the display's real CLIPBOARD selection: within this process, and with a
// second process of this program as the other client.
#include "clipboard/clipboard_formats.h"
#include "clipboard/gtk_clipboard_service.h"
#include "plugin_test_support.h"

#include <gio/gio.h>

namespace kestrova::platform::plugin {
namespace {

using test::Captured;
using OptionalText = PlatformResult<std::optional<std::string>>;
using OptionalBytes = PlatformResult<std::optional<std::vector<std::uint8_t>>>;
using Formats = PlatformResult<std::vector<std::string>>;

// Writes entries through the clipboard service and reads them back, first in this process and then
// from a second process that runs this same program with a probe or serve flag. Clipboard owners
// answer requests from their main loop, so the waits here keep that loop turning instead of
// blocking. The fixture wraps the callback calls, and Helper starts the other process, collects
// its output and exit status, and can call back while that process owns the clipboard.
Bytes redImage(const char* type, int width, int height) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    // The pixbuf has no alpha channel, so the last byte of the colour is ignored and the picture
    // is solid red.
    gdk_pixbuf_fill(pixbuf, 0xff000000);
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, nullptr, nullptr);
    Bytes bytes(buffer, buffer + size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return bytes;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Runs this test program as a second client of the display with `flag`, keeping this process's
// main loop running so that it can answer for the clipboard it owns. `onLine` sees each line.
struct Helper {
    // Lines are joined with a newline and none is added at the end, so output of several lines
    // compares directly with the text written.
    std::string output;
    // Stays -1 until the process has been waited for, so a run that gave up early does not look
    // like exit status 0.
    int status = -1;

    void run(const std::string& flag, std::function<void(const std::string&)> onReady = {}) {
        // The link leads to the running executable whatever the working directory or the name it
        // was started by.
        gchar* self = g_file_read_link("/proc/self/exe", nullptr);
        GError* error = nullptr;
        GSubprocess* process =
            g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error, self, flag.c_str(), nullptr);
        g_free(self);
        ASSERT_NE(process, nullptr) << error->message;
        GDataInputStream* lines = g_data_input_stream_new(g_subprocess_get_stdout_pipe(process));
        bool finished = false;
        for (;;) {
            gsize length = 0;
            bool lineDone = false;
            gchar* line = nullptr;
            // The C callback cannot capture anything, so the locals it fills in are reached
            // through this struct of pointers.
            struct Read {
                bool* done;
                gchar** line;
                gsize* length;
            } read{&lineDone, &line, &length};
            // A blocking read would stop the main loop. The other process would then wait for
            // clipboard data from this one while this one waits for its output.
            g_data_input_stream_read_line_async(
                lines, G_PRIORITY_DEFAULT, nullptr,
                [](GObject* source, GAsyncResult* result, gpointer data) {
                    auto* r = static_cast<Read*>(data);
                    *r->line = g_data_input_stream_read_line_finish_utf8(
                        G_DATA_INPUT_STREAM(source), result, r->length, nullptr);
                    *r->done = true;
                },
                &read);
            ASSERT_TRUE(test::runUntil([&] { return lineDone; }, std::chrono::seconds(20)));
            // A null line marks the end of the stream: the other process has closed its output.
            if (!line)
                break;
            output += output.empty() ? line : std::string("\n") + line;
            // The callback runs for the line "ready" alone, not for each line. No further line is
            // read until it returns, so the callback may do clipboard calls of its own in between.
            if (onReady && std::string(line) == "ready")
                onReady(line);
            g_free(line);
        }
        // The end of output can come shortly before the process exits, so the exit is awaited
        // separately, again with the main loop running.
        g_subprocess_wait_async(
            process, nullptr,
            [](GObject*, GAsyncResult*, gpointer flag) { *static_cast<bool*>(flag) = true; },
            &finished);
        ASSERT_TRUE(test::runUntil([&] { return finished; }, std::chrono::seconds(20)));
        // GLib allows this call only after the wait has finished.
        status = g_subprocess_get_exit_status(process);
        g_object_unref(lines);
        g_object_unref(process);
    }
};

class ClipboardTest : public ::testing::Test {
  protected:
    void SetUp() override { KESTROVA_REQUIRE_DISPLAY(); }

    PlatformStatus write(ClipboardContent content) {
        Captured<PlatformStatus> done;
        clipboard.write(std::move(content), done.callback());
        return done.wait();
    }
    OptionalText readText() {
        Captured<OptionalText> text;
        clipboard.readText(text.callback());
        return text.wait();
    }
    std::vector<std::string> formats() {
        Captured<Formats> f;
        clipboard.availableFormats(f.callback());
        return f.wait().value();
    }

    GtkClipboardService clipboard;
};

TEST_F(ClipboardTest, TextRoundTrip) {
    const std::string text = "Grüße, 世界 ✓\nsecond line\twith tab";
    Captured<PlatformStatus> written;
    clipboard.writeText(text, written.callback());
    // The answer has to arrive through the main loop, never from inside the call itself, so
    // callers can rely on their code after writeText running first.
    EXPECT_FALSE(written.arrived());
    ASSERT_TRUE(written.wait().ok());
    EXPECT_TRUE(test::ownsClipboard()) << "owned on the display";
    EXPECT_EQ(readText().value(), text);
    const auto offered = formats();
    EXPECT_TRUE(contains(offered, "UTF8_STRING"));
    EXPECT_TRUE(contains(offered, "text/plain;charset=utf-8"));
    // Plain text must not be offered as HTML, or other programs would prefer a format that holds
    // nothing more.
    EXPECT_FALSE(contains(offered, "text/html"));

    Helper other;
    // The probe reads from outside this process, which proves that the text really travels over
    // the display. This process serves the request from inside run.
    other.run("--clipboard-probe=text");
    EXPECT_EQ(other.status, 0);
    EXPECT_EQ(other.output, "Grüße, 世界 ✓\nsecond line\twith tab");
}

TEST_F(ClipboardTest, HtmlTravelsWithItsPlainTextAlternative) {
    const std::string html = "<div data-kestrova-document=\"e30=\"><p>Hello <b>world</b></p></div>";
    Captured<PlatformStatus> written;
    clipboard.writeHtml(html, "Hello **world**", written.callback());
    ASSERT_TRUE(written.wait().ok());
    Captured<OptionalText> readHtml;
    clipboard.readHtml(readHtml.callback());
    // The HTML must come back unchanged, including the data attribute, which a sanitising step
    // would drop.
    EXPECT_EQ(readHtml.wait().value(), html);
    EXPECT_EQ(readText().value(), "Hello **world**");
    EXPECT_TRUE(contains(formats(), "text/html"));

    Helper other;
    other.run("--clipboard-probe=html");
    EXPECT_EQ(other.output, html);
}

TEST_F(ClipboardTest, ImagesComeBackAsPngAndKeepTheirOwnFormat) {
    const Bytes jpeg = redImage("jpeg", 12, 7);
    Captured<PlatformStatus> written;
    // The type is left empty, so image/jpeg among the offered formats below has to come from the
    // bytes themselves.
    clipboard.writeImage({jpeg, ""}, written.callback());
    ASSERT_TRUE(written.wait().ok());
    const auto offered = formats();
    EXPECT_TRUE(contains(offered, "image/jpeg"));
    EXPECT_TRUE(contains(offered, "image/png"));
    // Having no text is a success with an empty optional, not an error.
    EXPECT_EQ(readText().value(), std::nullopt) << "an image entry offers no text";

    Captured<OptionalBytes> original;
    clipboard.readFormat("image/jpeg", original.callback());
    EXPECT_EQ(original.wait().value(), jpeg) << "the original bytes, verbatim";

    Captured<OptionalBytes> png;
    clipboard.readImage(png.callback());
    const auto& bytes = png.wait().value();
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(sniffImageMimeType(*bytes), "image/png");
    // Without a destroy function the stream only borrows the memory, so the PNG bytes have to
    // outlive it.
    GInputStream* stream =
        g_memory_input_stream_new_from_data(bytes->data(), bytes->size(), nullptr);
    GdkPixbuf* decoded = gdk_pixbuf_new_from_stream(stream, nullptr, nullptr);
    ASSERT_NE(decoded, nullptr);
    // Width and height differ on purpose, so a swap of the two would show.
    EXPECT_EQ(gdk_pixbuf_get_width(decoded), 12);
    EXPECT_EQ(gdk_pixbuf_get_height(decoded), 7);
    const guchar* pixel = gdk_pixbuf_get_pixels(decoded);
    EXPECT_GT(pixel[0], 200);  // red, give or take the JPEG coding
    EXPECT_LT(pixel[1], 60);
    g_object_unref(decoded);
    g_object_unref(stream);
}

TEST_F(ClipboardTest, OwnFormatsAndFilesRoundTrip) {
    const std::string fragment = "<div data-kestrova-document=\"x\"></div>";
    ClipboardContent content;
    content.image = EncodedImage{redImage("png", 3, 3), "image/png"};
    content.data = {{"app.kestrova.editor-fragment", Bytes(fragment.begin(), fragment.end())},
                    {"text/uri-list", Bytes()}};
    const std::string uris = "file:///tmp/a%20b.txt\r\nhttps://example.org/\r\n";
    // Fills the second entry, which was left empty above. The list follows the text/uri-list
    // rules: CRLF line ends and percent escapes.
    content.data[1].bytes.assign(uris.begin(), uris.end());
    ASSERT_TRUE(write(content).ok());

    Captured<OptionalBytes> own;
    clipboard.readFormat("app.kestrova.editor-fragment", own.callback());
    const auto& ownBytes = own.wait().value();
    ASSERT_TRUE(ownBytes.has_value());
    EXPECT_EQ(std::string(ownBytes->begin(), ownBytes->end()), fragment);

    Captured<Formats> files;
    clipboard.readFiles(files.callback());
    // The web address is no local file and is dropped; %20 comes back as a space.
    EXPECT_EQ(files.wait().value(), std::vector<std::string>{"/tmp/a b.txt"});

    Captured<OptionalBytes> absent;
    clipboard.readFormat("application/x-not-offered", absent.callback());
    // A format that nobody offers also reads as an empty optional rather than an error.
    EXPECT_EQ(absent.wait().value(), std::nullopt);
}

TEST_F(ClipboardTest, ABadEntryLeavesTheClipboardAsItWas) {
    Captured<PlatformStatus> written;
    clipboard.writeText("kept", written.callback());
    ASSERT_TRUE(written.wait().ok());

    ClipboardContent broken;
    broken.image = EncodedImage{Bytes{1, 2, 3}, "image/png"};
    // This text is valid by itself. It shows that one bad part refuses the whole entry instead of
    // offering the rest.
    broken.text = "never offered";
    auto status = write(broken);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code, "invalid_argument");
    EXPECT_EQ(write({}).error().code, "invalid_argument");
    // Both refused writes must leave the earlier text in place, so an entry has to be checked
    // before the clipboard is taken.
    EXPECT_EQ(readText().value(), "kept");
}

TEST_F(ClipboardTest, ReadsWhatAnotherProgramOwns) {
    Helper other;
    // The body runs when the other process reports ready, so the reads in it are answered by that
    // process and not from memory here.
    other.run("--clipboard-serve=from the other client ✓", [&](const std::string&) {
        EXPECT_FALSE(test::ownsClipboard());
        EXPECT_EQ(readText().value(), "from the other client ✓");
        EXPECT_TRUE(contains(formats(), "UTF8_STRING"));
        Captured<Formats> files;
        clipboard.readFiles(files.callback());
        // Text alone is no file list, and reading files then gives an empty list, not an error.
        EXPECT_TRUE(files.wait().value().empty());
        // Taking the clipboard back lets the other client end.
        Captured<PlatformStatus> written;
        clipboard.writeText("ours again", written.callback());
        EXPECT_TRUE(written.wait().ok());
    });
    // run returns normally only after the other process has ended, so the text read next can come
    // from this process alone.
    EXPECT_EQ(other.status, 0);
    EXPECT_EQ(readText().value(), "ours again");
}

}  // namespace
}  // namespace kestrova::platform::plugin
