// Downloading an on-device model through the whole app, on a machine whose graphics card passes
// the on-device gate (a stand-in card) and from the hub stand-in on loopback, which serves the
// model at its catalogue size and holds the answer part way: Cancel in the chat's setup, in the
// header ring's downloads dialog and in the chat's settings each stop it and keep what arrived;
// quitting at 40 % leaves the part on the disk, and the next start names it and goes on from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "features/ai/runtime/models/local_chat_model.h"
#include "journeys/ai_steps.h"
#include "journeys/home_steps.h"
#include "journeys/journey_app.h"
#include "standin_modelhub.h"

namespace kestrova::journeys {
namespace {

namespace fs = std::filesystem;

// The first on-device model the setup offers, served by the hub stand-in at its catalogue size;
// the answer holds after `holdAfter` bytes.
class LocalHub {
  public:
    explicit LocalHub(std::size_t holdAfter) : model_(ai::offeredLocalChatModels().front()) {
        const std::string& url = model_.downloadUrl;
        const std::string path = url.substr(url.find('/', url.find("//") + 2));
        hub_.addSizedFile(path, static_cast<std::size_t>(model_.fileSizeBytes), "GGUF");
        standin::ModelHubSwitches holding;
        holding.holdAfter = holdAfter;
        hub_.setSwitches(holding);
        setenv("KESTROVA_MODEL_HUB_URL", hub_.baseUrl().c_str(), 1);
    }
    ~LocalHub() { unsetenv("KESTROVA_MODEL_HUB_URL"); }
    LocalHub(const LocalHub&) = delete;
    LocalHub& operator=(const LocalHub&) = delete;

    const ai::LocalChatModel& model() const { return model_; }
    const std::string& name() const { return model_.displayName; }
    std::size_t size() const { return static_cast<std::size_t>(model_.fileSizeBytes); }
    std::vector<std::string> ranges() const { return hub_.requests(); }

  private:
    ai::LocalChatModel model_;
    standin::StandinModelHub hub_;
};

// A little of the file, then the hub holds: the download runs until it is stopped.
constexpr std::size_t kSmallHold = 4 << 20;

// A shown button whose label starts with `start` (in a dialog only, with `inDialog`).
GtkWidget* buttonStarting(JourneyApp& app, const std::string& start, bool inDialog = false) {
    GtkWidget* found = nullptr;
    app.waitFor([&] {
        found = app.find([&](GtkWidget* w) {
            if (!GTK_IS_BUTTON(w) || !gtk_widget_is_sensitive(w) ||
                (inDialog && !GTK_IS_DIALOG(gtk_widget_get_toplevel(w)))) {
                return false;
            }
            const char* label = gtk_button_get_label(GTK_BUTTON(w));
            return label != nullptr && std::string(label).starts_with(start);
        });
        return found != nullptr;
    });
    return found;
}

// The chat's setup: "Choose local AI", then the model view's download button.
void downloadFromTheSetup(JourneyApp& app, const LocalHub& hub) {
    ASSERT_NO_FATAL_FAILURE(openChat(app));
    ASSERT_NO_FATAL_FAILURE(pressText(app, "Choose local AI"));
    GtkWidget* download = buttonStarting(app, "Download");
    ASSERT_NE(download, nullptr) << app.describeShown();
    app.click(download);
    ASSERT_NE(app.waitForText("Downloading " + hub.name(), 20s), nullptr) << app.describeShown();
}

// The unfinished download in the profile's folders ("<file>.part"), or none.
std::optional<fs::path> partFile(const JourneyApp& app, const LocalHub& hub) {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(app.profile(), error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->path().filename() == hub.model().fileName + ".part") {
            return it->path();
        }
    }
    return std::nullopt;
}

std::string keptNote(const LocalHub& hub) {
    return "A download of " + hub.name() + " stopped at ";
}

// No failure is said for a download the user stopped.
void expectNoFailureText(const JourneyApp& app) {
    for (const char* failure : {"cancelled before it finished", "incomplete download",
                                "The download failed", "failed its integrity check"}) {
        EXPECT_FALSE(app.showsTextContaining(failure)) << failure;
    }
}

TEST(ModelDownloadJourney, CancelInTheSetupStopsTheDownloadAndKeepsWhatArrived) {
    const StandInGraphicsCard card;
    const LocalHub hub(kSmallHold);
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_NO_FATAL_FAILURE(downloadFromTheSetup(app, hub));
    ASSERT_NO_FATAL_FAILURE(pressText(app, "Cancel download"));
    EXPECT_TRUE(app.waitFor([&] { return app.showsTextContaining(keptNote(hub)); }, 20s))
        << app.describeShown();
    EXPECT_NE(buttonStarting(app, "Download"), nullptr)
        << "no way to go on: " << app.describeShown();
    expectNoFailureText(app);
    EXPECT_TRUE(partFile(app, hub).has_value()) << "what arrived was not kept";
}

// With the chat column open the list (and its header) gives way; the ring must still show.
TEST(ModelDownloadJourney, CancelInTheHeaderRingsDialogStopsThatDownload) {
    const StandInGraphicsCard card;
    const LocalHub hub(kSmallHold);
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_NO_FATAL_FAILURE(downloadFromTheSetup(app, hub));
    GtkWidget* ring = nullptr;
    ASSERT_TRUE(app.waitFor([&] {
        ring = app.find([&](GtkWidget* w) {
            g_autofree char* tip = gtk_widget_get_tooltip_text(w);
            return tip != nullptr &&
                   std::string(tip).starts_with("Downloading " + hub.name() + " · ");
        });
        return ring != nullptr;
    })) << "no download ring: "
        << app.describeShown();
    // The chat column took the list's room: the ring stands at the sidebar's foot.
    saveScreenshot(app, "model-download-ring-beside-the-chat");
    app.click(ring);
    ASSERT_NE(app.waitForText("Downloading on-device AI"), nullptr) << app.describeShown();
    ASSERT_NO_FATAL_FAILURE(pressText(app, "Cancel"));
    EXPECT_NE(app.waitForText("Nothing is downloading right now.", 20s), nullptr)
        << app.describeShown();
    ASSERT_NO_FATAL_FAILURE(pressText(app, "Got it"));
    EXPECT_TRUE(app.waitFor([&] { return app.showsTextContaining(keptNote(hub)); }, 20s))
        << "the setup still shows the download: " << app.describeShown();
    expectNoFailureText(app);
}

TEST(ModelDownloadJourney, CancelInTheChatSettingsStopsTheDownload) {
    const StandInGraphicsCard card;
    const LocalHub hub(kSmallHold);
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_NO_FATAL_FAILURE(openChat(app));
    ASSERT_NO_FATAL_FAILURE(pressText(app, "Choose local AI"));
    // The model the setup shows becomes the chat's, so its settings show that model.
    GtkWidget* shown = nullptr;
    ASSERT_TRUE(app.waitFor([&] {
        shown = app.find([](GtkWidget* w) {
            return GTK_IS_RADIO_BUTTON(w) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w));
        });
        return shown != nullptr;
    })) << app.describeShown();
    app.click(shown);
    GtkWidget* settings = app.waitForNamed("ai-chat-settings-button");
    ASSERT_NE(settings, nullptr) << app.describeShown();
    app.click(settings);
    GtkWidget* download = buttonStarting(app, "Download " + hub.name(), true);
    ASSERT_NE(download, nullptr) << app.describeShown();
    app.click(download);
    GtkWidget* cancel = buttonStarting(app, "Cancel download", true);
    ASSERT_NE(cancel, nullptr) << app.describeShown();
    // Stopped before its first bytes, a download keeps nothing and says so by saying nothing: the
    // cancel waits until some of the file has arrived, as a user sees the progress first.
    ASSERT_TRUE(app.waitFor(
        [&] {
            std::error_code error;
            const auto part = partFile(app, hub);
            return part && fs::file_size(*part, error) > 0 && !error;
        },
        20s))
        << "nothing of the file arrived";
    app.click(cancel);
    EXPECT_TRUE(app.waitFor([&] { return app.showsTextContaining(keptNote(hub)); }, 20s))
        << app.describeShown();
    EXPECT_NE(buttonStarting(app, "Download " + hub.name(), true), nullptr) << app.describeShown();
    expectNoFailureText(app);
}

// The first start: the setup's download, held by the hub at 40 %, then Ctrl+Q.
void firstStartQuitsAt40Percent(const fs::path& profile) {
    const StandInGraphicsCard card;
    const std::size_t size =
        static_cast<std::size_t>(ai::offeredLocalChatModels().front().fileSizeBytes);
    const LocalHub hub(size / 100 * 40 + (1 << 20));
    JourneyOptions options;
    options.profile = profile;
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_NO_FATAL_FAILURE(downloadFromTheSetup(app, hub));
    ASSERT_NE(app.waitForText("40%", 120s), nullptr) << app.describeShown();
    saveScreenshot(app, "model-download-at-40");
    app.keys({GDK_KEY_Control_L, GDK_KEY_q});
    EXPECT_TRUE(app.waitFor(
        [&] {
            GtkWindow* window = app.window();
            return window == nullptr || !gtk_widget_get_visible(GTK_WIDGET(window));
        },
        20s))
        << "the window stayed";
}

TEST(ModelDownloadJourney, AQuitAt40PercentIsNamedAtTheNextStartWhichGoesOnFromIt) {
    if (const char* first = g_getenv(kFirstStartProfile)) {
        firstStartQuitsAt40Percent(first);
        return;
    }
    char pattern[] = "/tmp/kestrova-journey-XXXXXX";
    ASSERT_NE(g_mkdtemp(pattern), nullptr);
    const fs::path profile = pattern;
    struct Remove {
        fs::path path;
        ~Remove() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } removeAtEnd{profile};
    ASSERT_TRUE(runFirstStart(profile)) << "the first start failed (its output is above)";

    // The next start: the setup names the part that was kept, says nothing failed, and its
    // download asks the hub for the rest only.
    const StandInGraphicsCard card;
    const LocalHub hub(kSmallHold);
    JourneyOptions options;
    options.profile = profile;
    // The chat column was open at the quit: it is open again, in the list's room.
    options.readyWidget = "home-chat-column";
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    const auto part = partFile(app, hub);
    ASSERT_TRUE(part.has_value()) << "the quit left no part";
    const auto kept = fs::file_size(*part);
    EXPECT_GE(kept, hub.size() / 100 * 40) << "the part lost what arrived";
    ASSERT_NE(app.waitForText("Set up " + hub.name(), 20s), nullptr) << app.describeShown();
    const auto namesThePart = [&] {
        return app.showsTextContaining(keptNote(hub)) &&
               app.showsTextContaining("The next download goes on from there.");
    };
    EXPECT_TRUE(app.waitFor(namesThePart)) << app.describeShown();
    expectNoFailureText(app);
    saveScreenshot(app, "model-download-next-start");
    ASSERT_NO_FATAL_FAILURE(pressText(app, "Choose local AI"));
    EXPECT_TRUE(app.waitFor(namesThePart)) << "the model view forgot it: " << app.describeShown();
    GtkWidget* download = buttonStarting(app, "Download");
    ASSERT_NE(download, nullptr) << app.describeShown();
    app.click(download);
    ASSERT_NE(app.waitForText("Downloading " + hub.name(), 20s), nullptr) << app.describeShown();
    const std::string rest = "bytes=" + std::to_string(kept) + "-";
    EXPECT_TRUE(app.waitFor([&] {
        const auto ranges = hub.ranges();
        return std::find(ranges.begin(), ranges.end(), rest) != ranges.end();
    })) << "the download did not go on from the part";
    EXPECT_NE(app.waitForText("40%"), nullptr) << app.describeShown();
    ASSERT_NO_FATAL_FAILURE(pressText(app, "Cancel download"));
}

}  // namespace
}  // namespace kestrova::journeys
