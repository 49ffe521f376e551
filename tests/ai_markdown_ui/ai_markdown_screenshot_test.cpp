// A reply with a table, formulas and sources in both themes, saved for a look (test artefacts).
#include <gtest/gtest.h>

#include <gtkmm/scrolledwindow.h>

#include "design/widgets/theme_runtime.h"
#include "features/ai/chat/widgets/ai_markdown_rich_text.h"
#include "features/ai/chat/widgets/ai_markdown_view.h"
#include "support/test_paths.h"
#include "ui/harness/ui_harness.h"

namespace kestrova::ai {
namespace {

// A raw string, so the TeX backslashes stand as written. It mixes both inline delimiters, display
// math alone and inside a table cell, dollars that must stay text, a table row one cell short, and
// a citation with key 0.
const char* kReply = R"(## Energy and motion
The kinetic energy is $E_k = \frac{1}{2} m v^2$, and for a pendulum the period is
\(T = 2\pi\sqrt{\frac{\ell}{g}}\) **for small angles** [thought:12].

- Prices like $5 and $6 stay text
- Escaped \$x$ too, and `$code$`

$$\sum_{i=1}^{n} i = \frac{n(n+1)}{2}$$

| Quantity | Formula | Unit |
|---|---|---|
| Momentum | $p = m v$ | kg·m/s |
| Force | $$F = \frac{dp}{dt}$$ | N |
| Matrix | $\left( \begin{matrix} a & b \\ c & d \end{matrix} \right)$ |

See also [Mechanics notes](kestrova://thought/7) and [thought:0].)";

void shoot(design::AppThemeMode mode, const std::string& name) {
    kestrova::testing::UiHarness harness(
        {.dataHome = std::filesystem::path(KESTROVA_ARTIFACT_DIR) / "data",
         .width = 520,
         .height = 760});
    design::ThemeRuntime::instance().apply(mode, false);
    AiMarkdownViewDeps deps;
    // Nothing is tapped here, so the handler can do nothing.
    deps.openLink = [](const std::string&) {};
    // Only key 12 gets a title; the link to 7 gets nullopt, so the picture shows a resolved source
    // and an unresolved one together.
    deps.resolveCitationLabel = [](std::string key) -> Task<std::optional<std::string>> {
        co_return key == "12" ? std::optional<std::string>("Pendulum experiment, week 3")
                              : std::nullopt;
    };
    // Declared before the view, so the view is destroyed first and leaves its parent cleanly. With
    // no sideways scrolling, the reply has to fit the 520 px width, while extra height scrolls.
    Gtk::ScrolledWindow scroller;
    scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    AiMarkdownView view(deps);
    view.set_margin_start(16);
    view.set_margin_end(16);
    view.set_margin_top(12);
    view.setText(kReply);
    scroller.add(view);
    view.show();
    harness.show(scroller);
    // The title arrives through a task after the text is set. Key 12 is cited first, so its label
    // is at index 0; a picture taken earlier could show the placeholder.
    ASSERT_TRUE(harness.runUntil([&] {
        const auto labels = view.sourceLabels();
        return !labels.empty() && labels[0] == "Pendulum experiment, week 3";
    }));
    // One more frame lets the new label be drawn before the window is saved.
    harness.waitForNextFrame();
    harness.savePng(std::filesystem::path(KESTROVA_ARTIFACT_DIR) / name);
}

TEST(AiMarkdownScreenshot, ReplyWithTableMathAndSourcesLight) {
    if (!std::getenv("DISPLAY")) {
        GTEST_SKIP() << "no display";
    }
    shoot(design::AppThemeMode::softWhite, "markdown-light.png");
}

TEST(AiMarkdownScreenshot, ReplyWithTableMathAndSourcesDark) {
    if (!std::getenv("DISPLAY")) {
        GTEST_SKIP() << "no display";
    }
    shoot(design::AppThemeMode::softDark, "markdown-dark.png");
}

}  // namespace
}  // namespace kestrova::ai
