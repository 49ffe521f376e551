// The code block's language state (stored language first, detection after a pause, once per
// text) and its corner controls: chip label, menu choices and the copy button.
#include <gtest/gtest.h>

#include "features/thought_editor/code/logic/code_block_language_state.h"
#include "features/thought_editor/code/ui/code_block_chrome.h"
#include "features/thought_editor/code/ui/code_highlighting.h"
#include "support/gtk_pump.h"

namespace kestrova::thought_editor::code {
namespace {

using namespace std::chrono_literals;

// A detection that finishes in its first step, so a test counts the runs of `detect`.
class SingleStepJob final : public LanguageDetectionJob {
  public:
    SingleStepJob(std::function<std::optional<std::string>(const std::string&)> detect,
                  std::string text)
        : detect_(std::move(detect)), text_(std::move(text)) {}
    bool step() override {
        result_ = detect_(text_);
        return false;
    }
    std::optional<std::string> result() const override { return result_; }

  private:
    std::function<std::optional<std::string>(const std::string&)> detect_;
    std::string text_;
    std::optional<std::string> result_;
};

DetectionJobFactory singleStepDetection(
    std::function<std::optional<std::string>(const std::string&)> detect) {
    return [detect = std::move(detect)](const std::string& text) {
        return std::make_unique<SingleStepJob>(detect, text);
    };
}

class CodeBlockChromeTest : public testing::Test {
  protected:
    void SetUp() override {
        if (!gtk_test::initGtk())
            GTEST_SKIP() << "no display";
    }
    // Detects "python" for texts holding "def ", counting its runs.
    DetectionJobFactory detector() {
        return singleStepDetection([this](const std::string& text) -> std::optional<std::string> {
            ++detections;
            if (text.find("def ") != std::string::npos)
                return "python";
            return std::nullopt;
        });
    }
    int detections = 0;
};

TEST_F(CodeBlockChromeTest, DetectionWaitsForAPauseAndRunsOncePerText) {
    int changes = 0;
    CodeBlockLanguageState state(detector(), 30ms);
    state.setOnDetectedChanged([&] { ++changes; });

    EXPECT_EQ(state.effectiveLanguage(std::nullopt, "def a(): pass"), std::nullopt);
    EXPECT_EQ(state.effectiveLanguage(std::nullopt, "def ab(): pass"), std::nullopt);
    EXPECT_TRUE(state.detectionPending());
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !state.detectionPending(); }, 1000));
    EXPECT_EQ(detections, 1);  // the newer text cancelled the first detection
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(state.effectiveLanguage(std::nullopt, "def ab(): pass"), "python");
    EXPECT_FALSE(state.detectionPending());  // the same text is not detected twice

    // A stored language wins at once and needs no detection.
    EXPECT_EQ(state.effectiveLanguage(std::string("plain"), "def x(): pass"), "plain");
    EXPECT_FALSE(state.detectionPending());

    // A state dropped while detecting cancels its pause and steps.
    {
        CodeBlockLanguageState dropped(detector(), 1ms);
        dropped.effectiveLanguage(std::nullopt, "def gone(): pass");
    }
    gtk_test::pumpUntil(nullptr, 30);
    EXPECT_EQ(detections, 1);

    // Back to automatic after the text was detected: forgetting it detects again.
    state.restartDetection();
    state.effectiveLanguage(std::nullopt, "def ab(): pass");
    EXPECT_TRUE(state.detectionPending());
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !state.detectionPending(); }, 1000));
    EXPECT_EQ(detections, 2);
    EXPECT_EQ(changes, 1);  // same result: no change reported
}

// The real detection runs one grammar per idle turn and ends with the same answer.
TEST_F(CodeBlockChromeTest, SteppedDetectionWithTheApplicationsGrammars) {
    CodeBlockLanguageState state(
        [](const std::string& text) { return sharedCodeHighlighter().startDetection(text); }, 1ms);
    const std::string rust =
        "fn main() {\n    let mut v: Vec<u32> = Vec::new();\n    v.push(1);\n"
        "    match v.first() { Some(x) => println!(\"{}\", x), None => {} }\n}\n";
    state.effectiveLanguage(std::nullopt, rust);
    // Generous: the first detection loads every grammar, slow in a sanitizer build.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !state.detectionPending(); }, 30000));
    EXPECT_EQ(state.detected(), "rust");
    EXPECT_EQ(sharedCodeHighlighter().detectLanguage(rust), "rust");
}

TEST_F(CodeBlockChromeTest, ChipLabelFollowsStoredAndDetectedLanguage) {
    int recolours = 0;
    std::vector<std::optional<std::string>> stored;
    CodeBlockChrome::Actions actions;
    actions.languageChanged = [&] { ++recolours; };
    actions.setLanguage = [&](const std::optional<std::string>& l) { stored.push_back(l); };
    CodeBlockChrome chrome(actions, detector());

    EXPECT_EQ(chrome.update(std::nullopt, "x = 1"), std::nullopt);
    EXPECT_EQ(chrome.chipLabel(), "Auto");
    EXPECT_EQ(chrome.markedMenuValue(), "__auto__");

    chrome.update(std::nullopt, "def f(): return 1");
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return recolours > 0; }, 10000));
    EXPECT_EQ(chrome.chipLabel(), "Auto · Python");
    EXPECT_EQ(chrome.effectiveLanguage(), "python");

    chrome.update(std::string("plain"), "def f(): return 1");
    EXPECT_EQ(chrome.chipLabel(), "Plain text");
    EXPECT_EQ(chrome.markedMenuValue(), "plain");
    chrome.update(std::string("rust"), "def f(): return 1");
    EXPECT_EQ(chrome.chipLabel(), "Rust");
    EXPECT_EQ(chrome.markedMenuValue(), "rust");

    chrome.chooseMenuValue("__auto__");
    chrome.chooseMenuValue("go");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0], std::nullopt);
    EXPECT_EQ(stored[1], "go");

    // The menu: Auto, Plain text, a divider, then the 20 languages.
    EXPECT_EQ(chrome.menu().get_children().size(), 23u);
}

TEST_F(CodeBlockChromeTest, CopyPutsTheUntrimmedTextAndShowsFeedback) {
    std::vector<std::string> clipboard;
    int feedback = 0;
    CodeBlockChrome::Actions actions;
    actions.copyText = [&](const std::string& t) { clipboard.push_back(t); };
    actions.showCopyFeedback = [&] { ++feedback; };
    CodeBlockChrome chrome(actions, detector());

    chrome.update(std::string("plain"), "   \n\t ");
    chrome.copy();
    EXPECT_TRUE(clipboard.empty());
    EXPECT_FALSE(chrome.showsCopied());

    chrome.update(std::string("plain"), "  let x = 1;  ");
    chrome.copy();
    ASSERT_EQ(clipboard.size(), 1u);
    EXPECT_EQ(clipboard[0], "  let x = 1;  ");
    EXPECT_EQ(feedback, 1);
    EXPECT_TRUE(chrome.showsCopied());
    // The check mark goes back to the copy icon after 1.4 s.
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !chrome.showsCopied(); }, 3000));
}

}  // namespace
}  // namespace kestrova::thought_editor::code
