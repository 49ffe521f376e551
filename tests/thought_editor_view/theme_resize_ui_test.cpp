// A note page whose long paragraph shows as display segments, through a theme switch and a
// change of the window's width: the text is re-wrapped and the page still shows it where its
// scroller stands.
#include "page_fixture.h"
#include "support/slow_frames.h"

namespace kestrova::thought_editor::view {
namespace {

// Pixels of `area` on screen that differ clearly from its top-left pixel (its background).
int inkPixels(Gtk::Window& window, Gtk::Widget& area) {
    auto gdkWindow = window.get_window();
    int x = 0, y = 0;
    if (!gdkWindow || !area.translate_coordinates(window, 0, 0, x, y) || x < 0 || y < 0) {
        return 0;
    }
    const int width = std::min(area.get_allocated_width(), gdkWindow->get_width() - x);
    const int height = std::min(area.get_allocated_height(), gdkWindow->get_height() - y);
    if (width <= 0 || height <= 0) {
        return 0;
    }
    auto image = Gdk::Pixbuf::create(gdkWindow, x, y, width, height);
    const guint8* px = image->get_pixels();
    const int stride = image->get_rowstride();
    const int channels = image->get_n_channels();
    const guint8* bg = px;
    int ink = 0;
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            const guint8* p = px + row * stride + col * channels;
            const int diff =
                std::abs(p[0] - bg[0]) + std::abs(p[1] - bg[1]) + std::abs(p[2] - bg[2]);
            ink += diff > 120 ? 1 : 0;
        }
    }
    return ink;
}

class ThemeAndWidthPage : public PageFixture {
  protected:
    void TearDown() override {
        PageFixture::TearDown();
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    }
    void resize(int width) {
        window->resize(width, 700);
        settle();
        ASSERT_TRUE(
            gtk_test::pumpUntil([&] { return window->get_allocated_width() == width; }, 5000));
        settle();
    }
    // The page's scroller at the end of the note, where a paste leaves it.
    void scrollToEnd() {
        auto a = page->scroller().get_vadjustment();
        const double end = a->get_upper() - a->get_page_size();
        a->set_value(end);
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return a->get_value() == end; }, 2000));
    }
    // The bottom of the text's last line in the view.
    int textBottom() {
        int y = 0, height = 0;
        view().get_line_yrange(view().get_buffer()->end(), y, height);
        return y + height;
    }
    // How far the scroller reaches into the text: its range less the view's margins.
    int scrolledText() {
        return static_cast<int>(page->scroller().get_vadjustment()->get_upper()) -
               view().get_top_margin() - view().get_bottom_margin();
    }
    // Past the end of the text, or not yet laid out down to it.
    std::string heights() {
        return "scrolled " + std::to_string(scrolledText()) + " px, the text " +
               std::to_string(textBottom()) + " px";
    }
};

TEST_F(ThemeAndWidthPage, ALongParagraphStaysInSightThroughADarkSwitchAndAWiderWindow) {
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    // Longer than several display segments, without a space to wrap at.
    open(createNote(std::string(20000, 'q')));
    resize(500);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !view().binding().revealing(); }, 10000));
    ASSERT_GT(view().get_buffer()->get_line_count(), 3) << "the paragraph is not segmented";
    scrollToEnd();
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return inkPixels(*window, page->scroller()) > 1000; }, 5000));

    // The styles change at once; the drawn colours' transition plays no part in this.
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    settle();
    resize(1600);
    // Re-wrapped wider, the text is shorter: the scroller's range follows it, so its end is the
    // text's end and not the empty rest of the narrow height.
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return std::abs(scrolledText() - textBottom()) < 200; }, 5000))
        << heights();
    auto a = page->scroller().get_vadjustment();
    EXPECT_LE(a->get_value(), a->get_upper() - a->get_page_size());
    EXPECT_TRUE(
        gtk_test::pumpUntil([&] { return inkPixels(*window, page->scroller()) > 1000; }, 5000))
        << "the page shows no text";
    screenshot("long-paragraph-dark-wide");
}

// A pasted token's held segments are shown until its end, and the scroller's range then ends
// with the text: no blank below it. The view keeps the scroller's height throughout, so GTK lays
// out only the lines in sight and never redraws a view the size of the whole note.
TEST_F(ThemeAndWidthPage, APastedLongTokenIsShownToItsEndAndTheScrollerEndsWithIt) {
    open(createNote("Token\na short line"));
    auto& editor = view().editor();
    const std::string id = editor.document().at(0)->id;
    auto place = std::make_shared<ChangeSelectionRequest>();
    place->selection = DocumentSelection::collapsed({id, 7});
    editor.execute(place);
    auto paste = std::make_shared<PasteEditorTextAtSelectionRequest>();
    paste->text = std::string(200000, 'q');
    editor.execute(paste);
    ASSERT_TRUE(view().binding().revealing());
    const int pageHeight = page->scroller().get_allocated_height();
    int tallest = 0;
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::seconds(gtk_test::kSanitizerBuild ? 200 : 60);
    while (view().binding().revealing() && std::chrono::steady_clock::now() < until) {
        Glib::MainContext::get_default()->iteration(true);
        tallest = std::max(tallest, view().get_allocated_height());
    }
    ASSERT_FALSE(view().binding().revealing());
    EXPECT_LE(tallest, pageHeight) << "the view grew past its scroller";
    ASSERT_GT(view().binding().linesOf(id), 10) << "the token is not segmented";
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return std::abs(scrolledText() - textBottom()) < 200; }, 5000))
        << heights();
}

}  // namespace
}  // namespace kestrova::thought_editor::view
