// The splash, the database failure screen and the crash view as real widgets: what they show,
// how the retry and the report button behave, and screenshots of each.
#include <gtest/gtest.h>

#include <glibmm/main.h>
#include <gtkmm/drawingarea.h>

#include <stdexcept>

#include "app/ui/crash_screen.h"
#include "app/ui/database_update_failed_screen.h"
#include "app/ui/startup_splash.h"
#include "core/async/completer.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "core/error_log/error_log.h"
#include "core/error_report/error_reporter.h"
#include "db/app_database.h"
#include "db/db_test_support.h"
#include "db/migration/migration_test_support.h"
#include "db/query/session.h"
#include "db/startup/startup_open.h"
#include "launch_screen.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::app {
namespace {

namespace gallery = design::gallery;
using db::DatabaseUpgradeFailure;

// Renders the start-up widgets at fixed sizes and checks their pixels, texts and button states.
// The retry and the report upload finish later on the main loop, so the tests act, pump, and only
// then look at the screen. Two of them hold the answer back by hand, through a Completer or a
// transport that keeps its callback, to see the waiting state before the result. Another runs the
// retry against a real database file, where the outcome takes as long as the upgrade does.
class StartupScreens : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!gallery::initGtk()) {
            GTEST_SKIP() << "no display";
        }
        bindMainContext();
    }
    // Runs whatever is ready, in 50 rounds, without ever blocking. It suits work that is already
    // queued on the loop; work that needs real time, such as the database upgrade, is awaited with
    // dbt::pumpUntil.
    static void pump() {
        for (int i = 0; i < 50; ++i) {
            while (Glib::MainContext::get_default()->iteration(false)) {
            }
        }
    }
};

// Sets the alpha byte to full, so pixels compare by colour alone: 0x000C0F13 becomes 0xFF0C0F13.
design::Argb opaque(unsigned pixel) {
    return pixel | 0xFF000000u;
}

TEST_F(StartupScreens, TheSplashFillsTheInkSurfaceAndDrawsTheMarkInTheMiddle) {
    for (const auto brightness : {design::Brightness::dark, design::Brightness::light}) {
        StartupSplash splash(brightness);
        const auto image = gallery::render(splash, 640, 480);
        gallery::saveArtifact(
            image, brightness == design::Brightness::dark ? "splash-dark" : "splash-light");
        const SplashColors colors = splashColorsFor(brightness);
        EXPECT_EQ(opaque(gallery::pixelAt(image, 4, 4)), colors.background);
        // On the vertical centre line but well above the mark, so a mark that is too large or too
        // high is noticed.
        EXPECT_EQ(opaque(gallery::pixelAt(image, 320, 60)), colors.background);
        int markPixels = 0;
        // Scans the 64×64 box around the centre (320, 240), 4096 pixels in all. Each comparison
        // adds 0 or 1, and more than 100 differing pixels count as a drawn mark without fixing its
        // exact shape.
        for (int y = 240 - 32; y < 240 + 32; ++y) {
            for (int x = 320 - 32; x < 320 + 32; ++x) {
                markPixels += opaque(gallery::pixelAt(image, x, y)) != colors.background;
            }
        }
        EXPECT_GT(markPixels, 100);
    }
}

TEST_F(StartupScreens, TheSplashTakesOverTheLaunchersLookUnchanged) {
    // The launcher paints its own copy of the splash while the library loads; the splash then
    // replaces it in the same window. Odd sizes too, where centring rounds.
    for (const auto brightness : {design::Brightness::dark, design::Brightness::light}) {
        // At 641×481 the centre falls on 320.5 and 240.5, so both painters must round the same
        // way.
        for (const auto& [w, h] : {std::pair{640, 480}, std::pair{641, 481}}) {
            SCOPED_TRACE(::testing::Message()
                         << (brightness == design::Brightness::dark ? "dark " : "light ") << w
                         << "x" << h);
            StartupSplash splash(brightness);
            const auto image = gallery::render(splash, w, h);
            ASSERT_TRUE(image);
            // Painted as the launcher paints it: in the draw handler of the empty view.
            Gtk::DrawingArea view;
            const launcher::LaunchLook look =
                launcher::launchLookFor(brightness == design::Brightness::dark);
            // The handler refers to locals of this loop round, which is fine because the view is
            // rendered within the same round. Returning true ends the handling of the draw signal.
            view.signal_draw().connect([&](const Cairo::RefPtr<Cairo::Context>& cr) {
                launcher::paintLaunchScreen(cr->cobj(), view.get_allocated_width(),
                                            view.get_allocated_height(), look);
                return true;
            });
            const auto launch = gallery::render(view, w, h);
            const gallery::ImageDiff diff = gallery::compare(image, launch, 0);
            EXPECT_TRUE(diff.sameSize);
            // Zero means that no channel of any pixel differs; even a slight difference would be a
            // visible flicker when one replaces the other.
            EXPECT_EQ(diff.maxChannelDelta, 0);
        }
    }
}

TEST_F(StartupScreens, TheFailureScreenShowsTheFailureAndARetryThatFailsAgainShowsTheNewOne) {
    // Declared before the screen, whose callbacks refer to it and to the counter, so both outlive
    // the screen.
    Completer<std::optional<DatabaseUpgradeFailure>> answer;
    int recoveries = 0;
    auto screen = std::make_unique<DatabaseUpdateFailedScreen>(
        DatabaseUpgradeFailure::migrationFailed(std::make_exception_ptr(std::runtime_error("step")),
                                                91, 92, "/data/copy.sqlite"),
        [&] { ++recoveries; },
        [&]() -> Task<std::optional<DatabaseUpgradeFailure>> {
            // The retry is suspended here until the test completes the answer, which holds the
            // screen in its "trying" state for as long as the checks need.
            auto value = answer.future();
            co_return co_await std::move(value);
        });
    const auto image = gallery::render(*screen, 800, 600);
    gallery::saveArtifact(image, "database-update-failed");
    EXPECT_EQ(opaque(gallery::pixelAt(image, 4, 4)), 0xFF000000u);
    EXPECT_EQ(screen->title().get_text(), "Kestrova couldn't finish updating");
    ASSERT_EQ(screen->lineTexts().size(), 3u);
    EXPECT_EQ(screen->lineTexts()[1],
              "Your notes are safe in a copy on this device, made before anything changed.");
    EXPECT_EQ(screen->button().get_label(), "Try again");

    screen->tryAgain();
    pump();
    EXPECT_EQ(screen->button().get_label(), "Trying again\u2026");
    // While a retry is running the button is disabled, so a second press cannot start another one
    // beside it.
    EXPECT_FALSE(screen->button().get_sensitive());

    // The size is given in bytes: 1500 × 1048576 = 1,572,864,000, which the screen words as 1.5
    // GB.
    answer.complete(DatabaseUpgradeFailure::noRoomForCopy(
        std::make_exception_ptr(std::runtime_error("full")), 1500LL * 1048576));
    pump();
    EXPECT_EQ(screen->title().get_text(), "Not enough space to update");
    EXPECT_EQ(screen->lineTexts()[1], "Free up at least 1.5 GB on this device, then try again.");
    EXPECT_EQ(screen->button().get_label(), "Try again");
    EXPECT_TRUE(screen->button().get_sensitive());
    // A retry that returns another failure only replaces the text and enables the button again;
    // the recovery callback must not run for it.
    EXPECT_EQ(recoveries, 0);
    gallery::saveArtifact(gallery::render(*screen, 800, 600), "database-update-failed-space");
}

TEST_F(StartupScreens, AFailedUpgradeOfARealFileRecoversFromTheScreenInTheSameProcess) {
    namespace dbt = db::testing;
    dbt::TempDir dir;
    const std::string path = (dir / "kestrova_db.sqlite").string();
    dbt::buildFixture("v91", path);
    // Shared by pointer because the lambdas below copy their captures: clearing it once in the
    // test is seen by each later open.
    auto fault = std::make_shared<bool>(true);
    // One operation serves both the first open and the screen's retry, so the only thing that
    // changes between them is the fault flag.
    DatabaseRetryOperation open = [path, fault] {
        return db::openDatabaseBeforeStartup([path, fault] {
            auto database = std::make_unique<db::AppDatabase>(path);
            db::installMigrationStrategy(*database,
                                         {.steps = {.beforeStep = [fault](int step, db::Session&) {
                                              // The fixture is at version 91, so throwing before
                                              // step 92 stops the upgrade at its first step. Once
                                              // the flag is cleared, the same hook lets the step
                                              // through.
                                              if (*fault && step == 92) {
                                                  throw std::runtime_error("injected fault");
                                              }
                                          }}});
            return database;
        });
    };
    // An empty optional stands for success, so a value here is the failure that the screen is
    // built from.
    const std::optional<DatabaseUpgradeFailure> first = runUntilComplete(open());
    ASSERT_TRUE(first);

    bool recovered = false;
    DatabaseUpdateFailedScreen screen(
        *first, [&] { recovered = true; }, open);
    gallery::saveArtifact(gallery::render(screen, 800, 600), "database-update-failed-v91");
    EXPECT_EQ(screen.title().get_text(), "Kestrova couldn't finish updating");

    *fault = false;
    screen.tryAgain();
    // The upgrade does real file work, so the test waits for the callback itself with a generous
    // limit.
    ASSERT_TRUE(dbt::pumpUntil([&] { return recovered; }, std::chrono::seconds(20)));
    EXPECT_EQ(dbt::userVersion(path), db::AppDatabase::schemaVersion);
    // After a recovery the button stays disabled, unlike after a failed retry: the database is
    // open and must not be opened again from here.
    EXPECT_FALSE(screen.button().get_sensitive());
}

TEST_F(StartupScreens, TheCrashViewShrinksToFitAShortWindowAndCapsItsWidth) {
    // Without a reporter there is nothing to send with, so the screen has no report line.
    CrashScreen tall({std::make_exception_ptr(std::runtime_error("boom")), {}, "widgets"}, nullptr);
    const auto roomy = gallery::render(tall, 1280, 720);
    gallery::saveArtifact(roomy, "crash");
    EXPECT_DOUBLE_EQ(tall.scale(), 1.0);
    EXPECT_EQ(opaque(gallery::pixelAt(roomy, 4, 4)), 0xFF0C0F13u);
    EXPECT_FALSE(tall.reportLine());
    // Nothing is drawn outside the 560-wide column.
    for (int y = 0; y < 720; y += 8) {
        // A centred 560-wide column spans x from 360 to 920 in a 1280-wide window, so x = 350 lies
        // 10 pixels outside its left edge. Sampling each eighth row checks 90 points.
        EXPECT_EQ(opaque(gallery::pixelAt(roomy, 1280 / 2 - 290, y)), 0xFF0C0F13u);
    }

    CrashScreen squeezed({std::make_exception_ptr(std::runtime_error("boom")), {}, "widgets"},
                         nullptr);
    // The image is not needed, but the scale is read only after the screen has been laid out in
    // the short window.
    gallery::render(squeezed, 800, 120);
    EXPECT_GT(squeezed.scale(), 0.2);
    EXPECT_LT(squeezed.scale(), 1.0);
}

// An upload that the test answers by hand.
class HeldTransport final : public error_report::ErrorReportTransport {
  public:
    // Keeps the callback without calling it, so the upload stays in flight until the test answers.
    // A second send would replace the first callback.
    void send(const error_report::Json&,
              std::function<void(error_report::ErrorReportSendResult)> done) override {
        ++sends;
        pending = std::move(done);
    }
    int sends = 0;
    std::function<void(error_report::ErrorReportSendResult)> pending;
};

TEST_F(StartupScreens, TheCrashReportLineOffersToSendAndFollowsTheUpload) {
    auto transport = std::make_shared<HeldTransport>();
    auto reporter =
        std::make_shared<error_report::ErrorReporter>(error_report::ErrorReporter::Inputs{
            nullptr, transport, error_report::mainLoopScheduler(),
            [] { return std::optional<std::string>("1.0.0+1"); },
            [] { return std::optional<std::string>("Debian GNU/Linux 12"); }});
    error_log::ErrorLog log(nullptr, [] { return std::optional<std::string>("1.0.0+1"); });
    reporter->attach(log);
    // With consent declined the crash is not sent by itself; the screen offers a button instead.
    // The count of one after the press confirms that nothing went out earlier.
    reporter->setConsent(error_report::ErrorReportConsent::Declined);

    CrashScreen screen({std::make_exception_ptr(std::logic_error("bad view")), {}, "widgets"},
                       reporter);
    gallery::render(screen, 800, 600);
    ASSERT_TRUE(screen.reportLine());
    EXPECT_EQ(*screen.reportLine(),
              (CrashReportLine{CrashReportLine::Kind::button, "Send report"}));

    screen.pressReportButton();
    pump();
    EXPECT_EQ(transport->sends, 1);
    EXPECT_EQ(screen.reportLine()->label, "Sending a report\u2026");

    // Checked first because calling an empty std::function throws.
    ASSERT_TRUE(transport->pending);
    transport->pending(error_report::ErrorReportRejected{});
    pump();
    // A rejected report ends as a button again, with a new label, so the reader can have another
    // go.
    EXPECT_EQ(*screen.reportLine(),
              (CrashReportLine{CrashReportLine::Kind::button, "Couldn\u2019t send. Try again"}));
    gallery::saveArtifact(gallery::render(screen, 800, 600), "crash-report-failed");
}

}  // namespace
}  // namespace kestrova::app
