// The markdown field as a real text view: styling follows the caret, offsets past an emoji land
// right, a task marker toggles, and links open only when they should.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/text/utf.h"
#include "design/widgets/theme_runtime.h"
#include "features/markdown_field/widgets/markdown_text_field.h"
#include "support/gtk_pump.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::home {
namespace {

bool has(const std::vector<std::string>& tags, const std::string& name) {
    return std::find(tags.begin(), tags.end(), name) != tags.end();
}

void caretAt(MarkdownTextField& field, const std::string& text, std::size_t units) {
    const std::size_t bytes = text::utf16ToUtf8Offset(text, units);
    const auto chars = g_utf8_pointer_to_offset(text.data(), text.data() + bytes);
    field.get_buffer()->place_cursor(
        field.get_buffer()->get_iter_at_offset(static_cast<int>(chars)));
}

class MarkdownTextFieldUi : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!design::gallery::initGtk())
            GTEST_SKIP() << "no display";
    }
};

TEST_F(MarkdownTextFieldUi, StylingFollowsTheCaretAndLandsRightPastAnEmoji) {
    MarkdownTextField field;
    const std::string text = "a **bold** b 🙂 [[Trip plan]] end";
    field.setText(text);
    caretAt(field, text, 0);
    EXPECT_TRUE(has(field.tagsAt(5), "md-bold"));
    EXPECT_TRUE(has(field.tagsAt(2), "md-hidden"));  // away from the caret
    caretAt(field, text, 4);
    EXPECT_TRUE(has(field.tagsAt(2), "md-syntax"));  // revealed beside it
    // The wiki link after a surrogate pair: its letters are links at their UTF-16 offsets.
    const std::size_t trip = text::toUtf16(text.substr(0, text.find("Trip"))).size();
    caretAt(field, text, 0);
    EXPECT_TRUE(has(field.tagsAt(trip), "md-link"));
    EXPECT_FALSE(has(field.tagsAt(trip - 3), "md-link"));
}

TEST_F(MarkdownTextFieldUi, TaskMarkersToggleAndLinksOpenOnlyWhenSafe) {
    std::vector<std::string> opened;
    std::vector<std::string> asked;
    std::vector<std::string> messages;
    MarkdownTextFieldPorts ports;
    ports.openAddress = [&](const std::string& a) { opened.push_back(a); };
    ports.confirmOpen = [&](const std::string& a) {
        asked.push_back(a);
        return false;
    };
    ports.showMessage = [&](const std::string& m) { messages.push_back(m); };
    MarkdownTextField field(ports);

    field.setText("- [ ] milk");
    caretAt(field, "- [ ] milk", 10);
    EXPECT_TRUE(field.activateAt(0));
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return field.text() == "- [x] milk"; }, 5000));
    EXPECT_EQ(field.text(), "- [x] milk");

    const std::string web = "see [site](https://example.org) and [f](file:///etc/passwd)";
    field.setText(web);
    caretAt(field, web, 0);
    EXPECT_TRUE(field.activateAt(5));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org"}));
    EXPECT_TRUE(has(field.tagsAt(6), "md-link"));     // the label shows as the link
    EXPECT_TRUE(has(field.tagsAt(12), "md-hidden"));  // its address does not
    EXPECT_TRUE(field.activateAt(7));
    EXPECT_EQ(opened.size(), 2u);
    const std::size_t file = web.find("[f]") + 1;
    EXPECT_TRUE(field.activateAt(file));
    EXPECT_EQ(asked, (std::vector<std::string>{"file:///etc/passwd"}));
    EXPECT_EQ(opened.size(), 2u);  // declined: not opened
}

}  // namespace
}  // namespace kestrova::home

namespace kestrova::home {
namespace {

TEST_F(MarkdownTextFieldUi, RolesTakeTheThemesColoursUntilAStylerIsGiven) {
    auto& runtime = design::ThemeRuntime::instance();
    runtime.apply(design::AppThemeMode::softWhite, false);
    MarkdownTextField field;
    field.setText("**b** [[Note]]");
    const auto colourOf = [&](const char* tag) {
        const auto rgba = field.get_buffer()
                              ->get_tag_table()
                              ->lookup(tag)
                              ->property_foreground_rgba()
                              .get_value();
        return (static_cast<design::Argb>(std::lround(rgba.get_alpha() * 255)) << 24) |
               (static_cast<design::Argb>(std::lround(rgba.get_red() * 255)) << 16) |
               (static_cast<design::Argb>(std::lround(rgba.get_green() * 255)) << 8) |
               static_cast<design::Argb>(std::lround(rgba.get_blue() * 255));
    };
    const auto& theme = runtime.drawn();
    const auto expected = design::MarkdownTextStyler::fromContext(theme.scheme, &theme.markdown);
    EXPECT_EQ(colourOf("md-bold"), expected.bold);
    EXPECT_EQ(colourOf("md-link"), expected.wikiLink);
    EXPECT_EQ(colourOf("md-syntax"), expected.syntaxMarker);

    // A styler of its own (a chat reply in the paragraph's colour) stays through theme changes.
    auto own = expected;
    own.bold = 0xFF112233;
    field.setStyler(own);
    EXPECT_EQ(colourOf("md-bold"), 0xFF112233u);
    runtime.apply(design::AppThemeMode::softWhite, false);
    EXPECT_EQ(colourOf("md-bold"), 0xFF112233u);
}

}  // namespace
}  // namespace kestrova::home
