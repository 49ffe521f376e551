// What a paste reads: decided from the targets the clipboard's owner offers. A picture whose
// owner offers only image/png (a screenshot tool, xclip) answers any request with its bytes, so
// the bytes of a format that was never offered must not land in the note as text.
#include <gdkmm/pixbuf.h>
#include <gtkmm/clipboard.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "document/editor_clipboard.h"
#include "features/thought_editor/view/paste_sources.h"
#include "page_fixture.h"
#include "support/temp_dir.h"

namespace kestrova::thought_editor::view {
namespace {

// Checks the choice of paste sources first as a plain function over target lists, then through
// Ctrl+V on an open page. For the page tests an xclip process owns the clipboard, so the data
// crosses a process boundary and offers a single target. Those tests wait until GTK sees the offer
// before they send the key, and compare the document's blocks afterwards. They are skipped where
// xclip is not installed.
TEST(PasteSources, OnlyOfferedFormatsAndPicturesBeforeText) {
    using S = PasteSource;
    const std::string fragment(kEditorFragmentFormat);
    // The expected list is compared with its order, as an earlier source goes before a later one.
    // For a browser's picture, files stand before text, so the picture goes ahead of its address.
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
    // The length is given because the bytes hold NULs, where a plain literal would end after 8 of
    // the 10. Neither 0x89 here nor 0xff below can begin a UTF-8 character.
    EXPECT_FALSE(isPastableText(std::string("\x89PNG\r\n\x1a\n\0\0", 10)));
    EXPECT_FALSE(isPastableText("\xff\xfe"));
}

// Puts a file on the clipboard through xclip, which owns it from another process and offers it
// under one target only: image/png as screenshot tools do, text/html as some browsers and office
// programs do.
class ForeignPictureOwner {
  public:
    // The path goes to a shell in single quotes, so it may hold spaces but no single quote.
    explicit ForeignPictureOwner(const std::string& file, const std::string& target = "image/png") {
        const std::string command =
            "xclip -selection clipboard -t " + target + " -i '" + file + "' >/dev/null 2>&1";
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

    // With a media host the picture must reach pasteFiles exactly once; without one, image/png
    // yields no source and the paste does nothing.
    for (const bool withMediaHost : {true, false}) {
        const auto id = createNote("Paste\nkeep");
        int pasted = 0;
        ThoughtEditorPageOptions options;
        if (withMediaHost) {
            options.mediaHost = [&](ThoughtEditorState&) {
                auto host = std::make_shared<ThoughtEditorPageOptions::MediaHost>();
                host->pasteFiles = [&](std::function<void(bool)> done) {
                    ++pasted;
                    // Reports success without adding a block, so the document must stay as it was
                    // in both passes and any new text can only be the picture's bytes.
                    done(true);
                };
                return host;
            };
        }
        auto& p = open(id, std::move(options));
        ForeignPictureOwner owner(png);
        ASSERT_TRUE(owner.ok());
        // The new owner is another process, so its offer may show up here only after a while.
        ASSERT_TRUE(gtk_test::pumpUntil(
            [] { return Gtk::Clipboard::get()->wait_is_image_available(); }, 3000));
        view().grab_focus();
        auto buffer = view().get_buffer();
        buffer->place_cursor(buffer->end());
        settle();
        key(view(), GDK_KEY_v, GDK_CONTROL_MASK);
        // Without a host there is no event to wait for: the wait runs its full 600, which gives a
        // wrong paste time to show.
        gtk_test::pumpUntil([&] { return pasted > 0; }, withMediaHost ? 3000 : 600);
        settle();
        EXPECT_EQ(pasted, withMediaHost ? 1 : 0);
        const Document& doc = p.state().document();
        // "Paste" became the title, which leaves "keep" as the only block.
        ASSERT_EQ(doc.size(), 1u) << withMediaHost;
        EXPECT_EQ(doc.at(0)->text.toUtf8(), "keep") << "the picture's bytes went in as text";
        // The page's callbacks refer to this pass's locals, so the page goes before they do.
        close();
    }
}

TEST_F(PageFixture, HtmlFromAnotherProgramPastesAsBlocksAlsoWhenItIsAllTheClipboardOffers) {
    if (std::system("command -v xclip >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xclip is not installed";
    }
    kestrova::testing::TempDir dir;
    const std::string html = (dir.path() / "page.html").string();
    {
        // The stream closes at the end of this block, which puts the whole page on disk before
        // xclip reads it.
        std::ofstream out(html);
        out << "<meta charset=\"utf-8\"><h2>Packing</h2><ul><li>tent</li><li><b>stove</b></li>"
               "</ul><p>Bring <a href=\"https://example.org/list\">the list</a>.</p>";
    }
    auto& p = open(createNote("Paste\nkeep"));
    ForeignPictureOwner owner(html, "text/html");
    ASSERT_TRUE(owner.ok());
    ASSERT_TRUE(gtk_test::pumpUntil(
        [] {
            const auto targets = Gtk::Clipboard::get()->wait_for_targets();
            return std::find(targets.begin(), targets.end(), "text/html") != targets.end();
        },
        3000));
    view().grab_focus();
    auto buffer = view().get_buffer();
    buffer->place_cursor(buffer->end());
    settle();
    key(view(), GDK_KEY_Return);  // into an empty paragraph: the first block keeps its kind
    key(view(), GDK_KEY_v, GDK_CONTROL_MASK);
    const Document& doc = p.state().document();
    // Five is "keep" plus the heading, two items and the paragraph. Using "at least" lets a paste
    // with too many blocks end the wait and fail below with its full shape.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            settle();
            return doc.size() >= 5;
        },
        3000));
    std::vector<std::string> shape;
    for (const auto& block : doc.blocks()) {
        // List items get a fixed word in place of their block type, so the second one reads "item
        // stove".
        shape.push_back((block->kind == BlockKind::ListItem ? "item " : block->blockType() + " ") +
                        block->text.toUtf8());
    }
    EXPECT_EQ(shape, (std::vector<std::string>{"paragraph keep", "header2 Packing", "item tent",
                                               "item stove", "paragraph Bring the list."}));
    const auto& bring = doc.blocks().back()->text;
    // "Bring " fills offsets 0 to 5 and the link starts at 6, so 7 lies inside it. Block 3 below
    // is "stove", after "keep", "Packing" and "tent".
    EXPECT_TRUE(bring.hasAttributionAt(Attribution::link("https://example.org/list"), 7));
    EXPECT_TRUE(doc.at(3)->text.hasAttributionAt(Attribution::bold(), 1));
}

}  // namespace
}  // namespace kestrova::thought_editor::view
