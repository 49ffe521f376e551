// The reply markdown view as real widgets: blocks, citations and their sources, links through
// the panel's handler only, formulas laid out or shown as source, the label lookups.
#include <gtest/gtest.h>

#include <gtkmm/scrolledwindow.h>

#include "core/async/completer.h"
#include "design/widgets/tex_formula_view.h"
#include "design/widgets/theme_runtime.h"
#include "features/ai/chat/widgets/ai_markdown_rich_text.h"
#include "features/ai/chat/widgets/ai_markdown_view.h"
#include "support/test_paths.h"
#include "ui/harness/ui_harness.h"

namespace kestrova::ai {
namespace {

const std::filesystem::path kArtifacts = std::filesystem::path(KESTROVA_ARTIFACT_DIR);

kestrova::testing::UiHarness& harness() {
    static kestrova::testing::UiHarness h(
        {.dataHome = kArtifacts / "data", .width = 560, .height = 720});
    return h;
}

class AiMarkdownViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) {
            GTEST_SKIP() << "no display";
        }
        harness();
    }

    AiMarkdownViewDeps deps() {
        AiMarkdownViewDeps d;
        d.openLink = [this](const std::string& uri) { opened.push_back(uri); };
        return d;
    }

    std::vector<std::string> opened;
};

TEST_F(AiMarkdownViewTest, CitationsBecomeNumberedLinksThatOpenThroughTheHandler) {
    AiMarkdownView view(deps());
    view.setText(
        "See [thought:12] and [Plan](kestrova://thought/7), again [thought:12]. "
        "Odd [thought:0]. Web [site](https://example.org/x).");
    harness().show(view);
    ASSERT_EQ(view.richTexts().size(), 1u);
    AiMarkdownRichText& text = *view.richTexts()[0];
    EXPECT_EQ(text.shownText(), "See (1) and Plan, again (1). Odd Thought. Web site.");
    ASSERT_EQ(text.links().size(), 5u);
    for (const auto& link : text.links()) {
        EXPECT_TRUE(text.activateAt(link.start));
    }
    // Key 0 opens nothing; the web link goes to the handler as well, never to the desktop.
    EXPECT_EQ(opened, (std::vector<std::string>{"kestrova://thought/12", "kestrova://thought/7",
                                                "kestrova://thought/12", "https://example.org/x"}));
    EXPECT_EQ(view.sourceLabels(), (std::vector<std::string>{"Thought #12", "Thought #7"}));
    opened.clear();
    view.activateSource(1);
    EXPECT_EQ(opened, (std::vector<std::string>{"kestrova://thought/7"}));
}

TEST_F(AiMarkdownViewTest, AReplyWithANulCharacterStillShowsItsText) {
    using namespace std::string_literals;
    AiMarkdownView view(deps());
    view.setText("First **part**\0 and the\x01 rest."s);
    harness().show(view);
    ASSERT_EQ(view.richTexts().size(), 1u);
    EXPECT_EQ(view.richTexts()[0]->shownText(), "First part and the rest.");
}

TEST_F(AiMarkdownViewTest, MarkupIsHiddenAndFormulasAreLaidOutOrShownAsSource) {
    AiMarkdownView view(deps());
    view.setText(
        "# Title\n**bold** and _it_ with $x^2$ and \\(\\unknown{y}\\)\n\n"
        "Price $5 and $6.\n\n$$\\frac{a}{b}$$");
    harness().show(view);
    // Both paragraphs share one text view, one line apart.
    const auto texts = view.richTexts();
    ASSERT_EQ(texts.size(), 1u);
    const std::string shown = texts[0]->shownText();
    EXPECT_EQ(shown.find('#'), std::string::npos) << shown;
    EXPECT_EQ(shown.find("**"), std::string::npos) << shown;
    EXPECT_NE(shown.find("bold and it with "), std::string::npos) << shown;
    EXPECT_TRUE(shown.ends_with("\nPrice $5 and $6.")) << shown;
    EXPECT_EQ(texts[0]->formulaCount(), 1);
    // The unknown command shows its source.
    EXPECT_EQ(texts[0]->rawFormulaCount(), 1);
    EXPECT_NE(shown.find("\\unknown{y}"), std::string::npos) << shown;
    // The display block is a laid-out formula in a scrolling strip.
    int laidOut = 0;
    int raw = 0;
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
        if (auto* f = dynamic_cast<design::TexFormulaView*>(&w)) {
            laidOut += f->layout() != nullptr && f->get_allocated_width() > 4 ? 1 : 0;
        }
        raw += w.get_name() == "tex-formula-source" ? 1 : 0;
        if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
            for (auto* child : c->get_children()) {
                walk(*child);
            }
        }
    };
    walk(view);
    EXPECT_EQ(laidOut, 1);
    EXPECT_EQ(raw, 0);
}

TEST_F(AiMarkdownViewTest, AFormulaWiderThanTheColumnWrapsAsSourceAndLongSpansStayText) {
    // A sum of 26 terms: far wider than a 400 px column as one image.
    std::string wide;
    for (char c = 'a'; c <= 'z'; ++c)
        wide += std::string(wide.empty() ? "" : " + ") + c + "_{" + c + "}^{2}";
    // Prose of 30 KB on one line between two dollar signs.
    std::string prose = "It costs $5";
    while (prose.size() < 30'000)
        prose += " and the next figure follows";
    prose += " 7$ in all.";
    AiMarkdownView view(deps());
    view.setText("Sum $" + wide + "$ and $x^2$.\n\n" + prose);
    Gtk::ScrolledWindow column;
    column.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    column.set_size_request(400, 600);
    column.add(view);
    harness().show(column);
    const auto texts = view.richTexts();
    ASSERT_EQ(texts.size(), 1u);
    // The long paragraph lands in a turn of its own.
    ASSERT_TRUE(harness().runUntil([&] { return texts[0]->landed(); }));
    EXPECT_EQ(texts[0]->formulaCount(), 1);     // x^2
    EXPECT_EQ(texts[0]->rawFormulaCount(), 2);  // the wide sum and the prose
    const std::string shown = texts[0]->shownText();
    EXPECT_NE(shown.find(wide), std::string::npos);
    EXPECT_NE(shown.find("next figure follows 7 in all."), std::string::npos);
    int minimum = 0;
    int natural = 0;
    view.get_preferred_width(minimum, natural);
    EXPECT_LE(minimum, 400);  // the image alone asked for more than the column
}

// A long reply given whole (a finished reply shown, a chat opened) lands in slices, one per
// main-loop turn, so no turn holds the window for all of it: the first paragraphs show at once,
// the rest follow in order, and a change meanwhile (the next streamed piece) replaces what is
// still waiting as it replaces what is shown.
TEST_F(AiMarkdownViewTest, ALongReplyLandsInSlicesInOrder) {
    std::string reply;
    std::vector<std::string> paragraphs;
    for (int p = 0; p < 40; ++p) {
        paragraphs.push_back("Step " + std::to_string(p) + " gives $x_" + std::to_string(p) +
                             "^2$ as the notes recorded over several weeks of careful work, "
                             "with one outlier traced to a loose cable and repeated the next day.");
        reply += (p > 0 ? "\n\n" : "") + paragraphs.back();
    }
    AiMarkdownView view(deps());
    Gtk::ScrolledWindow column;
    column.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    column.set_size_request(600, 600);
    column.add(view);
    harness().show(column);
    view.setText(reply);
    auto texts = view.richTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_FALSE(texts[0]->landed());
    EXPECT_GT(texts[0]->paragraphCount(), 0u);
    EXPECT_LT(texts[0]->paragraphCount(), 40u) << "all of it in one turn";
    EXPECT_EQ(texts[0]->shownText().rfind("Step 0 gives ", 0), 0u);
    // The next piece of a stream changes the last paragraph while earlier ones still wait.
    const std::string changed = reply + " And one more.";
    view.setText(changed);
    texts = view.richTexts();
    ASSERT_EQ(texts.size(), 1u);
    ASSERT_TRUE(harness().runUntil([&] { return texts[0]->landed(); }));
    EXPECT_EQ(texts[0]->paragraphCount(), 40u);
    EXPECT_EQ(texts[0]->formulaCount(), 40);
    std::string shown = texts[0]->shownText();
    for (int p = 0; p < 40; ++p) {
        const auto at = shown.find("Step " + std::to_string(p) + " gives ");
        ASSERT_NE(at, std::string::npos) << p;
        shown = shown.substr(at);  // in order
    }
    EXPECT_NE(shown.find("repeated the next day. And one more."), std::string::npos) << shown;
    // The same as the reply given to a view that lands it all before anyone looks.
    AiMarkdownView fresh(deps());
    fresh.setText(changed);
    ASSERT_TRUE(harness().runUntil([&] { return fresh.richTexts()[0]->landed(); }));
    EXPECT_EQ(fresh.richTexts()[0]->shownText(), texts[0]->shownText());
}

// An inline formula stands on the line's baseline as the words around it do: the ink of "Tax"
// (no letter below the baseline) and of a lone x end on the same row of what is drawn, and a
// subscript hangs below it.
TEST_F(AiMarkdownViewTest, InlineFormulasStandOnTheTextsBaseline) {
    for (const std::string tex : {"x", "x_i"}) {
        SCOPED_TRACE(tex);
        AiMarkdownViewDeps black = deps();
        black.textColour = 0xFF000000;
        AiMarkdownView view(black);
        view.setText("Tax $" + tex + "$ rose.");
        harness().show(view);
        ASSERT_EQ(view.richTexts().size(), 1u);
        AiMarkdownRichText& text = *view.richTexts()[0];
        ASSERT_EQ(text.formulaCount(), 1);
        harness().waitForNextFrame();
        int tx = 0;
        int ty = 0;
        text.translate_coordinates(*text.get_toplevel(), 0, 0, tx, ty);
        GdkPixbuf* shot =
            gdk_pixbuf_get_from_window(text.get_toplevel()->get_window()->gobj(), tx, ty,
                                       text.get_allocated_width(), text.get_allocated_height());
        ASSERT_NE(shot, nullptr);
        const auto columnsOf = [&](int from, int to) {
            Gdk::Rectangle a;
            Gdk::Rectangle b;
            text.get_iter_location(text.get_buffer()->get_iter_at_offset(from), a);
            text.get_iter_location(text.get_buffer()->get_iter_at_offset(to), b);
            int x0 = 0;
            int x1 = 0;
            int y = 0;
            text.buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, a.get_x(), a.get_y(), x0, y);
            text.buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, b.get_x(), b.get_y(), x1, y);
            return std::pair(x0, x1);
        };
        const auto inkBottom = [&](std::pair<int, int> columns) {
            const int channels = gdk_pixbuf_get_n_channels(shot);
            const int stride = gdk_pixbuf_get_rowstride(shot);
            const guchar* pixels = gdk_pixbuf_get_pixels(shot);
            // Ink: far off the background's colour, whichever the theme.
            const guchar* ground = pixels;
            for (int y = gdk_pixbuf_get_height(shot) - 1; y >= 0; --y) {
                for (int x = std::max(0, columns.first);
                     x < std::min(columns.second, gdk_pixbuf_get_width(shot)); ++x) {
                    const guchar* p = pixels + y * stride + x * channels;
                    if (std::abs(p[0] - ground[0]) + std::abs(p[1] - ground[1]) +
                            std::abs(p[2] - ground[2]) >
                        3 * 80) {
                        return y;
                    }
                }
            }
            return -1;
        };
        const int words = inkBottom(columnsOf(0, 3));  // "Tax"
        const int formula = inkBottom(columnsOf(4, 5));
        g_object_unref(shot);
        ASSERT_GE(words, 0);
        ASSERT_GE(formula, 0);
        if (tex == "x") {
            EXPECT_NEAR(formula, words, 1) << "the formula's ink ends off the text's baseline";
        } else {
            EXPECT_GT(formula, words) << "a subscript hangs below the baseline";
            EXPECT_LT(formula, words + 10);
        }
    }
}

TEST_F(AiMarkdownViewTest, TablesPadRowsAndKeepCellMath) {
    AiMarkdownView view(deps());
    view.setText(
        "| Name | Value | Note |\n|---|---|---|\n| a | $$x$$ |\n| [[Plan|4]] | one \\| two | z |");
    harness().show(view);
    // Cells are labels, except the one holding a formula.
    const auto cells = view.cellTexts();
    ASSERT_EQ(cells.size(), 9u);
    EXPECT_EQ(cells[5], "");  // padded
    EXPECT_EQ(cells[6], "Plan");
    EXPECT_EQ(cells[7], "one \\| two");
    const auto texts = view.richTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->formulaCount(), 1);
    EXPECT_TRUE(view.tapCellLink(6, 0));
    EXPECT_FALSE(view.tapCellLink(6, 1));
    EXPECT_EQ(opened, (std::vector<std::string>{"kestrova://thought/4"}));
}

TEST_F(AiMarkdownViewTest, LabelsArriveInTheBackgroundOnceAndOnlyForTheFirstForty) {
    std::vector<std::string> asked;
    std::vector<std::shared_ptr<Completer<std::optional<std::string>>>> waiting;
    AiMarkdownViewDeps d = deps();
    d.resolveCitationLabel = [&](std::string key) -> Task<std::optional<std::string>> {
        asked.push_back(key);
        auto completer = std::make_shared<Completer<std::optional<std::string>>>();
        waiting.push_back(completer);
        return [](std::string k, std::shared_ptr<Completer<std::optional<std::string>>> c)
                   -> Task<std::optional<std::string>> {
            auto answer = co_await c->future();
            if (k == "3") {
                throw std::runtime_error("lookup failed");
            }
            co_return answer;
        }(key, completer);
    };
    std::string text;
    for (int i = 1; i <= 45; ++i) {
        text += "Fact [thought:" + std::to_string(i) + "]. ";
    }
    AiMarkdownView view(d);
    view.setText(text);
    harness().show(view);
    EXPECT_EQ(asked.size(), 40u);
    // A streaming rebuild while they run asks for nothing again.
    view.setText(text + "More.");
    EXPECT_EQ(asked.size(), 40u);
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        waiting[i]->complete(i == 1 ? std::nullopt
                                    : std::optional<std::string>("Note  " + asked[i]));
    }
    harness().runUntil(
        [&] { return view.sourceLabels().size() == 45 && view.sourceLabels()[0] == "Note 1"; });
    const auto labels = view.sourceLabels();
    EXPECT_EQ(labels[0], "Note 1");
    EXPECT_EQ(labels[1], "Thought #2");  // no label
    EXPECT_EQ(labels[2], "Thought #3");  // failed
    EXPECT_EQ(labels[39], "Note 40");
    EXPECT_EQ(labels[44], "Thought #45");  // never looked up
    const int builds = view.builds();
    view.setText(text + "More.");
    EXPECT_EQ(view.builds(), builds);  // same cleaned text: the built view stays
    // A new theme builds again; the labels stay.
    const auto mode = design::ThemeRuntime::instance().mode();
    design::ThemeRuntime::instance().apply(mode == design::AppThemeMode::softDark
                                               ? design::AppThemeMode::softWhite
                                               : design::AppThemeMode::softDark,
                                           false);
    EXPECT_EQ(view.builds(), builds + 1);
    EXPECT_EQ(view.sourceLabels()[0], "Note 1");
    EXPECT_EQ(asked.size(), 40u);
}

TEST_F(AiMarkdownViewTest, EmailAddressesGetTheCopyButton) {
    AiMarkdownViewDeps d = deps();
    std::vector<std::string> buttons;
    d.emailCopyButton = [&](const std::string& address) -> Gtk::Widget* {
        buttons.push_back(address);
        return Gtk::manage(new Gtk::Label("⧉"));
    };
    AiMarkdownView view(d);
    view.setText("Write to [ola@example.no](mailto:ola@example.no) or <kari@example.no>.");
    harness().show(view);
    EXPECT_EQ(buttons, (std::vector<std::string>{"kari@example.no", "ola@example.no"}));
    EXPECT_EQ(view.richTexts()[0]->emailButtonCount(), 2);
}

}  // namespace
}  // namespace kestrova::ai

namespace kestrova::ai {
namespace {

// A reply streamed piece by piece shows what the finished text shows, and the paragraphs already
// there keep their text view.
TEST_F(AiMarkdownViewTest, StreamingKeepsWhatIsAlreadyShown) {
    const std::string full =
        "First [thought:3] with $x^2$.\n\nSecond line goes on and on.\n\n"
        "| a | b |\n|---|---|\n| 1 | [thought:5] |\n\nAfter the table [thought:3] ok@example.no\n\n"
        "$$\\frac{1}{2}$$\n\nLast words [sou";
    AiMarkdownViewDeps d = deps();
    d.emailCopyButton = [](const std::string&) -> Gtk::Widget* {
        return Gtk::manage(new Gtk::Label("⧉"));
    };
    AiMarkdownView streamed(d);
    harness().show(streamed);
    AiMarkdownRichText* firstView = nullptr;
    for (std::size_t cut = 1; cut <= full.size(); cut += 7) {
        streamed.setText(full.substr(0, cut));
        if (cut > 60 && firstView == nullptr) {
            firstView = streamed.richTexts().front();
        }
    }
    streamed.setText(full);
    AiMarkdownView fresh(d);
    fresh.setText(full);

    const auto a = streamed.richTexts();
    const auto b = fresh.richTexts();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i]->shownText(), b[i]->shownText()) << i;
        EXPECT_EQ(a[i]->formulaCount(), b[i]->formulaCount()) << i;
        EXPECT_EQ(a[i]->emailButtonCount(), b[i]->emailButtonCount()) << i;
        ASSERT_EQ(a[i]->links().size(), b[i]->links().size()) << i;
        for (std::size_t k = 0; k < a[i]->links().size(); ++k) {
            EXPECT_EQ(a[i]->links()[k].start, b[i]->links()[k].start);
            EXPECT_EQ(a[i]->links()[k].target, b[i]->links()[k].target);
        }
    }
    EXPECT_EQ(streamed.cellTexts(), fresh.cellTexts());
    EXPECT_EQ(streamed.sourceLabels(), fresh.sourceLabels());
    EXPECT_EQ(a.front(), firstView);
    // A change above the end (a rewritten first paragraph) builds from there.
    streamed.setText("Changed " + full);
    EXPECT_EQ(streamed.richTexts().front()->shownText().rfind("Changed First (1)", 0), 0u);
}

}  // namespace
}  // namespace kestrova::ai
