// Downloading an on-device model through the whole app, on a machine whose graphics card passes
// the on-device gate (a stand-in card) and from the hub stand-in on loopback, which serves the
// model at its catalogue size and holds the answer part way: Cancel in the chat's setup, in the
// header ring's downloads dialog and in the chat's settings each stop it and keep what arrived;
// quitting at 40 % leaves the part on the disk, and the next start names it and goes on from it.
// The palette's setup chooses the card clicked or keyed and leaves a server chat on its server;
// a model file llama.cpp refuses is shown damaged, and the download replaces it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "features/ai/runtime/models/local_chat_model.h"
#include "journeys/ai_steps.h"
#include "journeys/home_steps.h"
#include "journeys/journey_app.h"
#include "standin_modelhub.h"
#include "standin_ollama.h"
#include "support/test_paths.h"

namespace kestrova::journeys {
namespace {

namespace fs = std::filesystem;

// The first on-device model the setup offers, served by the hub stand-in at its catalogue size;
// the answer holds after `holdAfter` bytes.
class LocalHub {
  public:
    explicit LocalHub(std::size_t holdAfter) : LocalHub(ai::offeredLocalChatModels().front()) {
        standin::ModelHubSwitches holding;
        holding.holdAfter = holdAfter;
        hub_.setSwitches(holding);
    }
    // The model's file from `head`, then zeros to its size, published with `digest`; every
    // other offered model held after its first bytes.
    explicit LocalHub(const ai::LocalChatModel& model, std::string head = "GGUF",
                      std::string digest = std::string(64, 'a'))
        : model_(model) {
        for (const auto& offered : ai::offeredLocalChatModels()) {
            const bool it = offered.id == model_.id;
            hub_.addSizedFile(pathOf(offered), static_cast<std::size_t>(offered.fileSizeBytes),
                              it ? head : "GGUF", it ? digest : std::string(64, 'a'));
        }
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
    static std::string pathOf(const ai::LocalChatModel& model) {
        const std::string& url = model.downloadUrl;
        return url.substr(url.find('/', url.find("//") + 2));
    }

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

// Stopped before its first bytes, a download keeps nothing and says so by saying nothing: a
// cancel waits until some of the file has arrived, as a user sees the progress first.
bool someOfTheFileArrived(JourneyApp& app, const LocalHub& hub) {
    return app.waitFor(
        [&] {
            std::error_code error;
            const auto part = partFile(app, hub);
            return part && fs::file_size(*part, error) > 0 && !error;
        },
        20s);
}

// The chat's setup: "Choose local AI", then the model view's download button, until some of
// the file has arrived.
void downloadFromTheSetup(JourneyApp& app, const LocalHub& hub) {
    ASSERT_NO_FATAL_FAILURE(openChat(app));
    ASSERT_NO_FATAL_FAILURE(pressText(app, "Choose local AI"));
    GtkWidget* download = buttonStarting(app, "Download");
    ASSERT_NE(download, nullptr) << app.describeShown();
    app.click(download);
    ASSERT_NE(app.waitForText("Downloading " + hub.name(), 20s), nullptr) << app.describeShown();
    ASSERT_TRUE(someOfTheFileArrived(app, hub)) << "nothing of the file arrived";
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
    ASSERT_TRUE(someOfTheFileArrived(app, hub)) << "nothing of the file arrived";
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
    quitWithCtrlQ(app);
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

// The model card of the setup whose name is `name`, or null.
GtkWidget* modelCard(JourneyApp& app, const std::string& name) {
    return app.find([&](GtkWidget* w) {
        if (!GTK_IS_RADIO_BUTTON(w)) {
            return false;
        }
        const auto labels = app.findAll([&](GtkWidget* l) {
            return GTK_IS_LABEL(l) && gtk_widget_is_ancestor(l, w) &&
                   std::string(gtk_label_get_text(GTK_LABEL(l))).starts_with(name + "  ·  ");
        });
        return !labels.empty();
    });
}

bool marked(GtkWidget* card) {
    return card != nullptr && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(card));
}

bool hasKeyboard(GtkWidget* widget) {
    return widget != nullptr && gtk_widget_has_focus(widget);
}

// Waits until `name` is the one card marked and the download is its (the view rebuilt for it):
// the button names it, or on a network of unknown kind the note does.
bool showsChosen(JourneyApp& app, const std::string& name) {
    return app.waitFor([&] {
        const auto cards = app.findAll([](GtkWidget* w) {
            return GTK_IS_RADIO_BUTTON(w) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w));
        });
        return cards.size() == 1 && cards.front() == modelCard(app, name) &&
               (app.findText("Download " + name) != nullptr ||
                app.showsTextContaining("and " + name + " is a ") || app.find([&](GtkWidget* w) {
                    return GTK_IS_LABEL(w) && std::string(gtk_label_get_text(GTK_LABEL(w)))
                                                  .starts_with(name + " is a ");
                }) != nullptr);
    });
}

// The chat models kept in the profile's preferences: every chat's and the default of new ones.
std::vector<std::string> storedChatModels(const JourneyApp& app) {
    std::vector<std::string> ids;
    std::ifstream in(app.databaseFile().parent_path() / "preferences.json");
    const auto prefs = nlohmann::json::parse(in, nullptr, false);
    if (!prefs.is_object()) {
        return ids;
    }
    const auto take = [&ids](const nlohmann::json& one) {
        if (one.is_object() && one.contains("chatModelId") && one["chatModelId"].is_string()) {
            ids.push_back(one["chatModelId"].get<std::string>());
        }
    };
    for (const char* key : {"ai_chat_model_settings_v1", "ai_chat_default_model_settings_v1"}) {
        if (!prefs.contains(key) || !prefs[key].is_string()) {
            continue;
        }
        const auto settings = nlohmann::json::parse(prefs[key].get<std::string>(), nullptr, false);
        if (!settings.is_object()) {
            continue;
        }
        if (settings.contains("chatModelId")) {
            take(settings);
            continue;
        }
        for (const auto& [id, one] : settings.items()) {
            take(one);
        }
    }
    return ids;
}

// An open chat on the user's own server, and the palette's "Set up local AI": the card clicked is
// the one marked and downloaded, so is the card chosen with the arrows, Space, Enter and Tab,
// and the chat stays on its server (a model that is not downloaded would leave it answering
// nothing): the next question is answered by the server.
TEST(PaletteSetupJourney, TheCardClickedOrKeyedIsChosenAndTheServerChatKeepsItsModel) {
    const StandInGraphicsCard card;
    const LocalHub hub(kSmallHold);
    const std::string orvel = ai::chatModelForId("minicpm5-1b").displayName;
    const std::string plus = ai::chatModelForId("minicpm5-2b").displayName;
    standin::StandinOllama server;
    const nlohmann::json show = {
        {"details", {{"parameter_size", "4B"}, {"quantization_level", "Q4_K_M"}}},
        {"model_info", {{"general.architecture", "qwen3"}, {"qwen3.context_length", 8192}}},
        {"capabilities", nlohmann::json::array({"completion", "tools"})}};
    server.addModel("qwen3:4b", 2500000000, show);
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_NO_FATAL_FAILURE(openChat(app));
    ASSERT_NO_FATAL_FAILURE(chooseServerModel(app, server.baseUrl(), "qwen3:4b"));
    ASSERT_TRUE(app.waitFor([&] { return app.findNamed("ai-chat-setup") == nullptr; }))
        << app.describeShown();

    ASSERT_TRUE(runPaletteCommand(app, "local ai", "Set up local AI")) << app.describeShown();
    ASSERT_NO_FATAL_FAILURE(pressText(app, "Choose local AI"));
    ASSERT_TRUE(showsChosen(app, orvel))
        << "the setup shows another model first: " << app.describeShown();
    // The best fit, clicked once: it is the card marked, and the download is its.
    ASSERT_NE(app.findText(plus + "  ·  Best fit"), nullptr) << app.describeShown();
    app.click(modelCard(app, plus));
    ASSERT_TRUE(showsChosen(app, plus)) << "the click chose another card: " << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] { return hasKeyboard(modelCard(app, plus)); }))
        << "the keyboard left the card clicked";

    // By keys: Up marks the card above, Down the one below again.
    app.keys({GDK_KEY_Up});
    ASSERT_TRUE(showsChosen(app, orvel)) << "Up: " << app.describeShown();
    app.keys({GDK_KEY_Down});
    ASSERT_TRUE(showsChosen(app, plus)) << "Down: " << app.describeShown();
    // Shift+Tab reaches the card above without choosing it; Space chooses it.
    app.keys({GDK_KEY_Shift_L, GDK_KEY_Tab});
    ASSERT_TRUE(app.waitFor([&] { return hasKeyboard(modelCard(app, orvel)); }))
        << "Shift+Tab did not reach the card above";
    EXPECT_TRUE(marked(modelCard(app, plus)));
    app.keys({GDK_KEY_space});
    ASSERT_TRUE(showsChosen(app, orvel)) << "Space: " << app.describeShown();
    // Tab to the best fit, Enter chooses it.
    app.keys({GDK_KEY_Tab});
    ASSERT_TRUE(app.waitFor([&] { return hasKeyboard(modelCard(app, plus)); }))
        << "Tab did not reach the next card";
    app.keys({GDK_KEY_Return});
    ASSERT_TRUE(showsChosen(app, plus)) << "Enter: " << app.describeShown();

    // Tab on to the download button and Enter: the best fit downloads.
    GtkWidget* download = buttonStarting(app, "Download", true);
    for (int tab = 0; tab < 8 && !hasKeyboard(download); ++tab) {
        app.keys({GDK_KEY_Tab});
        app.waitFor([&] { return hasKeyboard(download); }, 1s);
    }
    ASSERT_TRUE(hasKeyboard(download)) << "Tab never reached the download button";
    app.keys({GDK_KEY_Return});
    ASSERT_NE(app.waitForText("Downloading " + plus, 20s), nullptr) << app.describeShown();
    ASSERT_NO_FATAL_FAILURE(pressText(app, "Cancel download"));
    ASSERT_TRUE(showsChosen(app, plus)) << app.describeShown();
    GtkWidget* close = buttonStarting(app, "Close", true);
    ASSERT_NE(close, nullptr) << app.describeShown();
    app.click(close);
    ASSERT_TRUE(app.waitFor([&] { return modelCard(app, plus) == nullptr; }))
        << "the setup stayed open";

    // The chat kept its server's model, as shown and as stored, and the server answers it.
    EXPECT_EQ(app.findNamed("ai-chat-setup"), nullptr) << "the chat lost its model";
    send(app, "Are you still there");
    ASSERT_TRUE(app.waitFor([&] { return lastReply(app).status == "complete"; }, 60s))
        << app.describeShown();
    ASSERT_FALSE(server.chatRequests().empty());
    EXPECT_EQ(server.chatRequests().back().value("model", ""), "qwen3:4b");
    EXPECT_TRUE(app.waitFor([&] {
        const auto ids = storedChatModels(app);
        return std::find(ids.begin(), ids.end(), "ollama:qwen3:4b") != ids.end();
    })) << "the chat's model was not kept";
    for (const auto& id : storedChatModels(app)) {
        EXPECT_FALSE(id.starts_with("minicpm5")) << "a chat was set to " << id;
    }
}

// The SHA-256 of `head` followed by zeros to `size` bytes, as the hub publishes it.
std::string digestOfPadded(const std::string& head, std::size_t size) {
    g_autoptr(GChecksum) sum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(sum, reinterpret_cast<const guchar*>(head.data()),
                      static_cast<gssize>(head.size()));
    const std::string zeros(1 << 20, '\0');
    for (std::size_t done = head.size(); done < size;) {
        const std::size_t n = std::min(zeros.size(), size - done);
        g_checksum_update(sum, reinterpret_cast<const guchar*>(zeros.data()),
                          static_cast<gssize>(n));
        done += n;
    }
    return g_checksum_get_string(sum);
}

// The generator's tiny random-weight model, whole.
std::string tinyModel(const fs::path& folder) {
    const std::string out = (folder / "tiny.gguf").string();
    gint status = -1;
    const char* argv[] = {GGUF_GEN_PATH, out.c_str(), nullptr};
    EXPECT_TRUE(g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr,
                             nullptr, nullptr, nullptr, &status, nullptr) &&
                status == 0)
        << "the model generator failed";
    std::ifstream in(out, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string firstBytes(const fs::path& path, std::size_t n) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(n, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(n));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// A model file of the catalogue's size that starts as a model does but whose weights are damaged
// was "ready", and every question then failed. Once llama.cpp refuses it the setup says it is
// damaged and offers the download again; the download from the hub replaces it and the next
// question is answered by the model.
TEST(ModelDownloadJourney, AFileLlamaCppRefusesIsShownDamagedAndTheDownloadReplacesIt) {
    const StandInGraphicsCard card;
    const ai::LocalChatModel orvel = ai::chatModelForId("minicpm5-1b");
    const auto size = static_cast<std::size_t>(orvel.fileSizeBytes);
    // The clean copy: the generator's tiny model, padded to the catalogue's size.
    char folder[] = "/tmp/kestrova-tiny-XXXXXX";
    ASSERT_NE(g_mkdtemp(folder), nullptr);
    const std::string tiny = tinyModel(folder);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    ASSERT_GT(tiny.size(), 4096u);
    const LocalHub hub(orvel, tiny, digestOfPadded(tiny, size));
    JourneyOptions options;
    fs::path modelFile;
    // The damaged copy: the same model's first 4 KB (its header and the start of its keys), then
    // nothing of it.
    options.beforeStart = [&](const fs::path& database) {
        modelFile = database.parent_path() / "llama_models" / orvel.fileName;
        fs::create_directories(modelFile.parent_path());
        std::ofstream(modelFile, std::ios::binary) << tiny.substr(0, 4096);
        fs::resize_file(modelFile, size);
    };
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    ASSERT_NO_FATAL_FAILURE(openChat(app));
    // Its start looks like a model's: it is offered until llama.cpp is handed it.
    ASSERT_NO_FATAL_FAILURE(pressText(app, "Chat with " + orvel.displayName));
    send(app, "What grows in spring");
    const std::string damaged = "The " + orvel.displayName +
                                " file on this device is damaged. Retry to download a clean copy.";
    ASSERT_NE(app.waitForText(damaged, 60s), nullptr) << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] {
        const auto reply = lastReply(app);
        return !reply.status.empty() && reply.status != "streaming";
    }));
    EXPECT_EQ(lastReply(app).content.find("could not finish this reply"), std::string::npos)
        << lastReply(app).content;
    saveScreenshot(app, "model-file-refused-damaged");

    ASSERT_NO_FATAL_FAILURE(pressText(app, "Retry download"));
    EXPECT_NE(app.waitForText("Downloading " + orvel.displayName, 20s), nullptr)
        << app.describeShown();
    ASSERT_TRUE(app.waitFor([&] { return app.findNamed("ai-chat-setup") == nullptr; }, 120s))
        << "the download did not make the model ready: " << app.describeShown();
    EXPECT_EQ(firstBytes(modelFile, tiny.size()), tiny) << "the damaged file is still there";

    const auto replies = [&app] {
        return app.queryValue("SELECT count(*) FROM ai_chat_messages WHERE role = 'assistant'")
            .value_or("0");
    };
    const std::string before = replies();
    send(app, "And in autumn");
    ASSERT_TRUE(app.waitFor(
        [&] {
            const auto reply = lastReply(app);
            return replies() != before && (reply.status == "complete" || reply.status == "error");
        },
        90s))
        << app.describeShown();
    EXPECT_EQ(lastReply(app).status, "complete") << lastReply(app).content;
    EXPECT_FALSE(app.showsTextContaining(damaged)) << app.describeShown();
}

}  // namespace
}  // namespace kestrova::journeys
