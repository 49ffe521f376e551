// What a paste reads: decided from the targets the clipboard's owner offers. A picture whose
// owner offers only image/png (a screenshot tool, xclip) answers any request with its bytes, so
// the bytes of a format that was never offered must not land in the note as text.
#include <gdkmm/pixbuf.h>
#include <gtkmm/clipboard.h>

#include <cstdlib>

#include "document/editor_clipboard.h"
#include "features/thought_editor/view/paste_sources.h"
#include "page_fixture.h"
#include "support/temp_dir.h"

namespace kestrova::thought_editor::view {
namespace {

TEST(PasteSources, OnlyOfferedFormatsAndPicturesBeforeText) {
    using S = PasteSource;
    const std::string fragment(kEditorFragmentFormat);
    struct Case {
        const char* what;
        std::vector<std::string> targets;
        bool plainOnly;
        bool takesFiles;
        std::vector<S> expected;
    };
    for (const auto& c : {
             Case{"a picture alone", {"TARGETS", "image/png"}, false, true, {S::files}},
             Case{"a picture alone, no media host", {"TARGETS", "image/png"}, false, false, {}},
             Case{"a browser's picture: HTML, then the picture, then its address",
                  {"text/html", "image/png", "UTF8_STRING"},
                  false,
                  true,
                  {S::html, S::files, S::text}},
             Case{"our own copy",
                  {fragment, "text/html", "UTF8_STRING", "text/plain"},
                  false,
                  true,
                  {S::fragment, S::html, S::text}},
             Case{"copied files",
                  {"text/uri-list", "x-special/gnome-copied-files"},
                  false,
                  true,
                  {S::files}},
             Case{"Ctrl+Shift+V reads the text only",
                  {fragment, "image/png", "STRING"},
                  true,
                  true,
                  {S::text}},
             Case{"text under another name", {"text/plain;charset=utf-8"}, false, true, {S::text}},
             Case{"nothing offered", {}, false, true, {}},
         }) {
        EXPECT_EQ(pasteSourcesFor(c.targets, c.plainOnly, c.takesFiles), c.expected) << c.what;
    }
    EXPECT_TRUE(isPastableText("plain é 😀\n"));
    EXPECT_FALSE(isPastableText(std::string("\x89PNG\r\n\x1a\n\0\0", 10)));
    EXPECT_FALSE(isPastableText("\xff\xfe"));
}

// Puts a small PNG on the clipboard through xclip, which owns it from another process and, as
// screenshot tools do, offers only image/png.
class ForeignPictureOwner {
  public:
    explicit ForeignPictureOwner(const std::string& png) {
        const std::string command =
            "xclip -selection clipboard -t image/png -i '" + png + "' >/dev/null 2>&1";
        ok_ = std::system(command.c_str()) == 0;
    }
    ~ForeignPictureOwner() {
        // Taking the clipboard back ends the xclip process.
        Gtk::Clipboard::get()->set_text("");
        gtk_test::pump(50);
    }
    bool ok() const { return ok_; }

  private:
    bool ok_ = false;
};

TEST_F(PageFixture, APictureOfferedAsPngAlonePastesAsAPictureAndNeverAsText) {
    if (std::system("command -v xclip >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xclip is not installed";
    }
    kestrova::testing::TempDir dir;
    const std::string png = (dir.path() / "shot.png").string();
    auto pixels = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 16, 16);
    pixels->fill(0x3366ccff);
    pixels->save(png, "png");

    for (const bool withMediaHost : {true, false}) {
        const auto id = createNote("Paste\nkeep");
        int pasted = 0;
        ThoughtEditorPageOptions options;
        if (withMediaHost) {
            options.mediaHost = [&](ThoughtEditorState&) {
                auto host = std::make_shared<ThoughtEditorPageOptions::MediaHost>();
                host->pasteFiles = [&](std::function<void(bool)> done) {
                    ++pasted;
                    done(true);
                };
                return host;
            };
        }
        auto& p = open(id, std::move(options));
        ForeignPictureOwner owner(png);
        ASSERT_TRUE(owner.ok());
        ASSERT_TRUE(gtk_test::pumpUntil(
            [] { return Gtk::Clipboard::get()->wait_is_image_available(); }, 3000));
        view().grab_focus();
        auto buffer = view().get_buffer();
        buffer->place_cursor(buffer->end());
        settle();
        key(view(), GDK_KEY_v, GDK_CONTROL_MASK);
        gtk_test::pumpUntil([&] { return pasted > 0; }, withMediaHost ? 3000 : 600);
        settle();
        EXPECT_EQ(pasted, withMediaHost ? 1 : 0);
        const Document& doc = p.state().document();
        ASSERT_EQ(doc.size(), 1u) << withMediaHost;
        EXPECT_EQ(doc.at(0)->text.toUtf8(), "keep") << "the picture's bytes went in as text";
        close();
    }
}

}  // namespace
}  // namespace kestrova::thought_editor::view
