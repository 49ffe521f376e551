// Code colours in a text buffer, and a picture of a code block in every theme (the box and
// corner controls from the stylesheet, the text coloured by the highlighter) under
// test-artifacts for review.
#include <gtest/gtest.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>
#include <gtkmm/textview.h>

#include <filesystem>

#include "core/text/utf.h"
#include "design/theme/app_theme_data.h"
#include "design/widgets/theme_runtime.h"
#include "features/thought_editor/code/ui/code_block_chrome.h"
#include "features/thought_editor/code/ui/code_highlighting.h"
#include "features/thought_editor/code/ui/code_syntax_tags.h"
#include "features/thought_editor/logic/style/editor_stylesheet.h"
#include "gallery_support.h"

namespace kestrova::thought_editor::code {
namespace {

class CodeBlockPreviewTest : public testing::Test {
  protected:
    // A skip in SetUp also keeps the test body from running, so no buffer or widget is created
    // without a display.
    void SetUp() override {
        if (!design::gallery::initGtk())
            GTEST_SKIP() << "no display";
    }
};

// The offset counts buffer characters, not UTF-16 units. Returning every name lets a test see a
// leftover tag as well as a missing one.
std::vector<std::string> tagNamesAt(const Glib::RefPtr<Gtk::TextBuffer>& buffer, int offset) {
    std::vector<std::string> names;
    for (const auto& tag : buffer->get_iter_at_offset(offset).get_tags())
        names.push_back(tag->property_name().get_value());
    return names;
}

TEST_F(CodeBlockPreviewTest, TagsFollowRunsPastSurrogatePairs) {
    auto buffer = Gtk::TextBuffer::create();
    // Text before the block, then the block: "😀 if x" (the emoji is two UTF-16 units, one
    // buffer character).
    buffer->set_text("intro\n\xF0\x9F\x98\x80 if x");
    // In UTF-16 units the emoji is 0 and 1, the space 2, "if" 3 and 4, the next space 5 and "x" 6.
    const std::u16string block = text::toUtf16("\xF0\x9F\x98\x80 if x");
    // "intro" and its line break take 6 characters, so in the buffer the emoji is 6, the space 7,
    // "if" 8 and 9, the next space 10 and "x" 11.
    const auto start = buffer->get_iter_at_offset(6);
    // The flag asks for italics. The tag name holds the colour without its alpha byte and gains
    // ":italic" when the flag is set.
    const CodeSyntaxStyle keyword{0xFFCF222E, false}, comment{0xFF6E7781, true};
    // Units 3 to 5, end exclusive, must land on characters 8 and 9. Adding the units straight to
    // the start would give 9 and 10, one too far because of the emoji.
    applyCodeSyntaxTags(buffer, start, block, {{3, 5, keyword}});
    EXPECT_TRUE(tagNamesAt(buffer, 7).empty());  // the space after the emoji
    EXPECT_EQ(tagNamesAt(buffer, 8), std::vector<std::string>{"kv-code-syntax:#cf222e"});
    EXPECT_EQ(tagNamesAt(buffer, 9), std::vector<std::string>{"kv-code-syntax:#cf222e"});
    EXPECT_TRUE(tagNamesAt(buffer, 10).empty());

    // Re-colouring replaces the earlier colours; runs outside the text are ignored.
    applyCodeSyntaxTags(buffer, buffer->get_iter_at_offset(6), block,
                        {{6, 7, comment}, {5, 99, keyword}});
    EXPECT_TRUE(tagNamesAt(buffer, 8).empty());
    // The run from 5 to 99 passes the block's 7 units and is dropped whole, not cut to fit.
    // Otherwise "x" would carry the keyword tag too.
    EXPECT_EQ(tagNamesAt(buffer, 11), std::vector<std::string>{"kv-code-syntax:#6e7781:italic"});
    auto italic = buffer->get_tag_table()->lookup("kv-code-syntax:#6e7781:italic");
    ASSERT_TRUE(italic);
    EXPECT_EQ(italic->property_style().get_value(), Pango::STYLE_ITALIC);
}

// A code block as the editor draws it: rounded box, coloured text, chip and copy button.
struct CodeBlockPicture {
    // Members are initialised in the order they are declared, so `sheet` has to stay ahead of
    // `style`, which is read from it.
    explicit CodeBlockPicture(const design::AppThemeData& theme)
        : sheet(EditorStylesheetKey::fromTheme(theme, 32)),
          style(sheet.blockStyleForType("code")),
          chrome(CodeBlockChrome::Actions{}) {
        const CodeBlockBoxStyle& box = *style.codeBox;
        const design::Argb page = theme.scheme.surfaceContainer;
        // The box style and page colour are captured by value because the handler runs long after
        // this constructor has returned. `this` is needed for the size at the time of drawing.
        background.signal_draw().connect(
            [box, page, this](const Cairo::RefPtr<Cairo::Context>& cr) {
                auto set = [&](design::Argb c) {
                    const auto r = design::toRgba(c);
                    cr->set_source_rgba(r.r, r.g, r.b, r.a);
                };
                set(page);
                cr->paint();
                // A margin of 12 on every side, hence 24 off the width and the height.
                const double x = 12, y = 12, w = background.get_allocated_width() - 24,
                             h = background.get_allocated_height() - 24, r = box.cornerRadius;
                // Starts without a current point, so no stray line leads into the first arc. Cairo
                // joins each arc to the one before with a straight line, which draws the sides,
                // clockwise from the top right corner.
                cr->begin_new_sub_path();
                cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
                cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
                cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
                cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
                cr->close_path();
                set(design::alphaBlend(box.fill, page));
                // Keeps the path so that the border can be stroked along the same outline. A plain
                // fill would clear it.
                cr->fill_preserve();
                set(box.border);
                cr->set_line_width(box.borderWidth);
                cr->stroke();
                return true;
            });
        overlay.add(background);

        const std::string code =
            "#include <vector>\n// Sum of the values\nint sum(const std::vector<int>& v) {\n"
            "    int total = 0;\n    for (int x : v) total += x;\n    return total;\n}";
        auto buffer = view.get_buffer();
        buffer->set_text(code);
        // Runs are counted in UTF-16 units, so the length is given in that unit and the text is
        // converted the same way below.
        const auto runs = codeSyntaxRuns(highlight(code, "cpp"), text::utf16Length(code),
                                         theme.scheme.brightness);
        // Has to follow set_text, which replaces the buffer's content and with it any tags on the
        // old text.
        applyCodeSyntaxTags(buffer, buffer->begin(), text::toUtf16(code), runs);
        view.set_editable(false);
        // The view covers the whole overlay, so the text needs the 12 around the drawn box as well
        // as the box's own inset.
        view.set_left_margin(static_cast<int>(12 + box.insets.left));
        view.set_top_margin(static_cast<int>(12 + box.insets.top));
        auto css = Gtk::CssProvider::create();
        // The components run from 0 to 1. CSS wants red, green and blue up to 255, while alpha
        // stays as it is. The view's background is transparent so that the box drawn beneath shows
        // through.
        const auto text = design::toRgba(style.text.color.value_or(theme.scheme.onSurface));
        css->load_from_data(
            "textview, textview text { background-color: transparent; color: rgba(" +
            std::to_string(int(text.r * 255)) + "," + std::to_string(int(text.g * 255)) + "," +
            std::to_string(int(text.b * 255)) + "," + std::to_string(text.a) + "); font-family: '" +
            style.text.fontFamily + "'; font-size: " + std::to_string(int(style.text.fontSize)) +
            "px; }");
        view.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        overlay.add_overlay(view);

        // Added after the text view, so the chip and the copy button lie on top of it.
        chrome.setLook(box.chrome);
        chrome.update(std::string("cpp"), code);
        chrome.set_margin_top(static_cast<int>(12 + box.chromeOffset));
        chrome.set_margin_end(static_cast<int>(12 + box.chromeOffset));
        overlay.add_overlay(chrome);
    }

    EditorStylesheet sheet;
    ResolvedBlockStyle style;
    Gtk::Overlay overlay;
    Gtk::DrawingArea background;
    Gtk::TextView view;
    CodeBlockChrome chrome;
};

TEST_F(CodeBlockPreviewTest, PictureInEveryTheme) {
    for (auto mode :
         {design::AppThemeMode::softWhite, design::AppThemeMode::softDark,
          design::AppThemeMode::softClassicLight, design::AppThemeMode::softClassicDark}) {
        // Applied before the picture is built, so its widgets are created under the same mode as
        // the theme data passed in.
        design::ThemeRuntime::instance().apply(mode, false);
        CodeBlockPicture picture(design::buildAppThemeData(mode));
        auto shot = design::gallery::render(picture.overlay, 560, 220);
        // Ends the test at the first failed render, since the shot is saved right after.
        ASSERT_TRUE(shot);
        const auto path = design::gallery::saveArtifact(
            shot, "code-block-" + std::string(design::themeModeName(mode)));
        EXPECT_TRUE(std::filesystem::exists(path));
        // The stored id is "cpp", while the chip shows the language's display name.
        EXPECT_EQ(picture.chrome.chipLabel(), "C/C++");
    }
}

}  // namespace
}  // namespace kestrova::thought_editor::code
