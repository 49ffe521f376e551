// The feedback screen inside the app frame: its form is capped at 720 wide and centred, and
// "Copy report" shows the "Copied" chip beside the button.
#include <gtest/gtest.h>

#include <glibmm/main.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>

#include <chrono>
#include <cstdlib>

#include "app/frame/ui/app_frame.h"
#include "app/frame/ui/copy_feedback.h"
#include "features/feedback/widgets/feedback_screen.h"

#include "support/gtk_pump.h"

namespace kestrova::feedback {
namespace {

class NoMail final : public FeedbackMailLauncher {
  public:
    void openMailDraft(const std::string&, std::function<void(bool)> done) override { done(false); }
};

TEST(FeedbackScreenFrameTest, FormIsCappedAndCopyShowsTheChip) {
    if (!gtk_test::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    auto form = std::make_shared<FeedbackFormModel>(std::make_shared<NoMail>(), nullptr, [] {
        return FeedbackDeviceDetails{AppBuildVersion{"1.4.2", "57"}, "Linux", "Debian 12", false,
                                     false};
    });
    for (const auto& [windowWidth, expected] : {std::pair{1200, 720}, std::pair{600, 600}}) {
        SCOPED_TRACE(windowWidth);
        Gtk::OffscreenWindow window;
        app::AppFrame frame;
        FeedbackScreen screen(form, nullptr);
        frame.setPage(&screen);
        window.set_size_request(windowWidth, 1400);
        window.add(frame);
        window.show_all();
        gtk_test::pump(100);
        EXPECT_LE(screen.columnWidth(), expected);
        EXPECT_GE(screen.columnWidth(), expected - 40);  // less the scroll bar's room
        int x = 0;
        int y = 0;
        screen.copyReportButton().translate_coordinates(frame, 0, 0, x, y);
        if (windowWidth == 1200) {
            EXPECT_GE(x, (1200 - 720) / 2);  // centred
            screen.copyReportButton().clicked();
            ASSERT_TRUE(
                gtk_test::pumpUntil([&] { return frame.overlay().activeChip() != nullptr; }, 5000));
            auto* chip = frame.overlay().activeChip();
            ASSERT_NE(chip, nullptr);
            // Beside the button: to its right, level with it.
            EXPECT_GT(chip->position().left, x);
            EXPECT_NEAR(chip->position().top + chip->size().height / 2, y + 12, 13);
            chip->remove();
        }
        frame.setPage(nullptr);
        window.remove();
    }
}

}  // namespace
}  // namespace kestrova::feedback
