/*
 * Taps an email copy button whose clipboard and feedback ports are replaced by recorders, so the
 * tests see the copied text, the messages and their anchors. A tap goes to the copy port first,
 * and a shown button then gives feedback and counts as copied until a timer resets it. The main
 * loop has to be pumped for this to happen.
 */
#include <gtkmm/offscreenwindow.h>

#include <string>
#include <vector>

#include "app/widgets/email_copy_button.h"
#include "widget_test_support.h"

namespace kestrova::app {
namespace {

class EmailCopy : public testing::WidgetTest {
  protected:
    void SetUp() override {
        testing::WidgetTest::SetUp();
        // A skip in the base SetUp returns only from that call, so it is checked here before going
        // on.
        if (IsSkipped()) {
            return;
        }
        setEmailCopyPorts({
            .copyText = [this](std::string text) -> Task<void> {
                copied.push_back(std::move(text));
                co_return;
            },
            .showCopyFeedback =
                [this](const std::string& message, std::optional<Gdk::Rectangle> anchor) {
                    feedback.push_back(message);
                    anchors.push_back(anchor);
                },
        });
    }
    // The ports capture this fixture, so they are cleared before it is destroyed.
    void TearDown() override { setEmailCopyPorts({}); }

    std::vector<std::string> copied;
    std::vector<std::string> feedback;
    std::vector<std::optional<Gdk::Rectangle>> anchors;
};

TEST_F(EmailCopy, EachTapCopiesAndTheLastOneTimesTheReset) {
    EmailCopyButton button("ana@example.com");
    Gtk::OffscreenWindow window;
    window.add(button);
    window.show_all();
    ASSERT_TRUE(testing::pumpUntil([&] { return button.get_mapped(); }));

    const auto start = std::chrono::steady_clock::now();
    button.tap();
    ASSERT_TRUE(testing::pumpUntil([&] { return feedback.size() == 1; }));
    EXPECT_TRUE(button.copied());
    testing::pumpFor(std::chrono::milliseconds(800));
    button.tap();
    ASSERT_TRUE(testing::pumpUntil([&] { return feedback.size() == 2; }));
    EXPECT_EQ(copied, (std::vector<std::string>{"ana@example.com", "ana@example.com"}));
    EXPECT_EQ(feedback[1], "Email address copied");
    ASSERT_TRUE(anchors[1].has_value());
    EXPECT_EQ(anchors[1]->get_width(), 18);

    // The first tap's reset would have fired at 1400 ms; the second one's still holds.
    testing::pumpUntil(
        [&] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(1700); });
    // Resets come 1400 ms after a tap. With the second tap at about 800 ms the state lasts until
    // about 2200, so it still holds at 1700.
    EXPECT_TRUE(button.copied());
    EXPECT_TRUE(testing::pumpUntil([&] { return !button.copied(); }, std::chrono::seconds(3)));
    window.remove();
}

TEST_F(EmailCopy, HiddenButtonCopiesWithoutFeedback) {
    EmailCopyButton button("ana@example.com");
    // The button was never put in a window, so it is not mapped.
    button.tap();
    testing::pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(copied.size(), 1u);
    EXPECT_TRUE(feedback.empty());
    EXPECT_FALSE(button.copied());
    EXPECT_EQ(button.get_accessible()->get_name(), "Copy ana@example.com");
}

}  // namespace
}  // namespace kestrova::app
