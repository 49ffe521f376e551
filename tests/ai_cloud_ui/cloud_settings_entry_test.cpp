// The settings' cloud AI row bound to a real account state over a scripted backend: it appears
// with the snapshot, its switch runs the consent and turn-off flows and then shows the account's
// value again, and its circle opens the usage sheet whose consent row switches the same way.
#include <gtest/gtest.h>
#include "support/test_paths.h"

#include <filesystem>

#include "core/async/completer.h"
#include "features/ai/cloud/widgets/cloud_ai_settings_entry.h"
#include "ui/harness/ui_harness.h"

namespace kestrova::ai {
namespace {

const std::filesystem::path kEntryArtifacts = KESTROVA_ARTIFACT_DIR;

// The account's consent and credits as the backend keeps them.
class ScriptedPort final : public CloudAiBackendPort {
  public:
    bool signedIn() const override { return true; }
    // Records the name first, then answers from the current consent flag, so a revoke shows up in
    // the next status or snapshot read. A name other than the two tested here gets the credit
    // snapshot, so a wrong name is noticed only through calls.
    Task<Json> rpc(std::string name, Json) override {
        calls.push_back(name);
        if (name == "revoke_ai_data_processing") {
            consent = false;
            co_return Json::object();
        }
        if (name == "get_my_ai_consent_status") {
            co_return Json{{"accepted", consent}, {"document_version", "2026-01"}};
        }
        // today_exhausted is left out on purpose of the map's size, and the tests' "On." status
        // shows that a missing flag counts as not exhausted.
        co_return Json{{"granted_credits", 1000},       {"consumed_credits", 100},
                       {"consent_accepted", consent},   {"today_cap_credits", 1000},
                       {"today_consumed_credits", 200}, {"today_available_credits", 800}};
    }
    Task<Json> select(std::string, std::string,
                      std::optional<std::pair<std::string, std::vector<Json>>>) override {
        co_return Json::array();
    }
    // Public so that a test can change the backend's answer directly. The row does not notice
    // until the next snapshot read.
    bool consent = true;
    std::vector<std::string> calls;
};

// Builds the account over the scripted port but leaves the entry to makeEntry(), so a test can set
// port->consent first. The fixture keeps its own pointer to the port and can change or inspect it
// while the account uses it.
struct CloudSettingsEntry : ::testing::Test {
    void SetUp() override {
        // Skipping here also skips the test body, but TearDown still runs, with harness, holder
        // and entry all null. That is why TearDown checks entry before it touches holder.
        if (!std::getenv("DISPLAY")) {
            GTEST_SKIP() << "no display";
        }
        std::filesystem::create_directories(kEntryArtifacts);
        kestrova::testing::UiHarnessOptions options;
        options.dataHome = kEntryArtifacts / "data";
        options.width = 480;
        options.height = 120;
        harness = std::make_unique<kestrova::testing::UiHarness>(options);
        holder = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        port = std::make_shared<ScriptedPort>();
        account = std::make_shared<CloudAiAccountState>(port, nullptr);
        scheme.brightness = design::Brightness::light;
        scheme.primary = 0xFF3F51B5;
        scheme.tertiary = 0xFF00897B;
        scheme.error = 0xFFB3261E;
        scheme.surface = 0xFFFFFFFF;
        scheme.onSurface = 0xFF1C1B1F;
    }
    void TearDown() override {
        if (entry) {
            holder->remove(*entry);
        }
        // The entry was handed a shared pointer to the account, so it goes first; resetting the
        // account alone could leave it alive through that copy.
        entry.reset();
        account.reset();  // before the loop's timers outlive the test
    }

    // The consent request answers with `outcome` (recording it as the backend would); the
    // turn-off question answers `turnOff`.
    void makeEntry() {
        CloudAiSettingsEntryPorts ports;
        ports.account = account;
        ports.cloudInBuild = [] { return true; };
        ports.cloudAvailable = [] { return true; };
        ports.scheme = scheme;
        // Notes which widget asked, then updates the backend before it returns the outcome, so a
        // snapshot read that follows an acceptance already finds consent given.
        ports.requestConsent = [this](Gtk::Widget& context) -> Task<CloudAiConsentOutcome> {
            askedFrom.push_back(&context);
            if (outcome == CloudAiConsentOutcome::accepted) {
                port->consent = true;
            }
            co_return outcome;
        };
        ports.confirmTurnOff = [this](Gtk::Widget&) -> Task<bool> {
            ++turnOffAsked;
            co_return turnOff;
        };
        // Runs the real revoke function against the scripted port, which lets the tests count the
        // resulting call by name.
        ports.revoke = [this]() -> Task<void> { co_await revokeCloudAiConsent(port); };
        ports.showError = [this](Gtk::Widget&, const std::string& message) {
            errors.push_back(message);
        };
        entry = std::make_unique<CloudAiSettingsEntry>(std::move(ports));
        // The row shows and hides itself; the holder only places it.
        holder->pack_start(*entry, Gtk::PACK_SHRINK);
        harness->show(*holder);
    }
    // Runs the main loop until the switch has the wanted value, because the account's value
    // arrives asynchronously. It can succeed at once if the switch already stands there, so it
    // proves a change only when the switch started on the other side.
    bool switchShows(bool on) {
        return harness->runUntil([&] { return entry->consentSwitch().get_active() == on; });
    }
    // The account's next snapshot read has arrived.
    void readSnapshot() {
        auto done = std::make_shared<Completer<bool>>();
        // The pointers are passed as parameters, not captured. The lambda is a temporary that is
        // gone after this statement, and captures would go with it, while parameters are copied
        // into the coroutine's own frame and last until it finishes.
        spawn([](std::shared_ptr<CloudAiAccountState> a,
                 std::shared_ptr<Completer<bool>> d) -> Task<void> {
            co_await a->refreshSnapshot();
            d->complete(true);
        }(account, done));
        // A failed ASSERT leaves this helper only; the calling test carries on with its next line.
        ASSERT_TRUE(harness->runUntil([&] { return done->isCompleted(); }));
    }

    // Members are destroyed in reverse order, so being declared first keeps the harness alive
    // until the widgets below are gone.
    std::unique_ptr<kestrova::testing::UiHarness> harness;
    std::shared_ptr<ScriptedPort> port;
    std::shared_ptr<CloudAiAccountState> account;
    design::ColorScheme scheme;
    std::unique_ptr<Gtk::Box> holder;  // made once GTK is up
    std::unique_ptr<CloudAiSettingsEntry> entry;
    CloudAiConsentOutcome outcome = CloudAiConsentOutcome::declined;
    bool turnOff = true;
    int turnOffAsked = 0;
    // Compared by address to tell whether the row or the sheet asked.
    std::vector<Gtk::Widget*> askedFrom;
    std::vector<std::string> errors;
};

TEST_F(CloudSettingsEntry, AppearsWithTheSnapshotAndFollowsIt) {
    makeEntry();
    EXPECT_FALSE(entry->get_visible());  // no snapshot yet: it takes no space
    readSnapshot();
    EXPECT_TRUE(entry->get_visible());
    EXPECT_EQ(entry->statusText(), "On. Cloud chats leave this device.");
    EXPECT_TRUE(switchShows(true));
    harness->waitForNextFrame();
    harness->savePng(kEntryArtifacts / "settings-entry-on.png");
    // Changes the backend alone; the row follows once readSnapshot() has fetched the new value.
    port->consent = false;
    readSnapshot();
    EXPECT_EQ(entry->statusText(), "Off. Chats stay on this device.");
    EXPECT_TRUE(switchShows(false));
}

TEST_F(CloudSettingsEntry, SwitchOnRunsTheConsentAndShowsTheAccountsValue) {
    port->consent = false;
    makeEntry();
    readSnapshot();
    struct Case {
        CloudAiConsentOutcome outcome;
        bool on;  // what the switch shows afterwards
        std::vector<std::string> errors;
    };
    // The accepted case has to stay last. It leaves the switch on, and setting an active switch to
    // active again is no change, so a case after it would never be asked.
    const std::vector<Case> cases = {
        {CloudAiConsentOutcome::declined, false, {}},
        {CloudAiConsentOutcome::documentOutdated,
         false,
         {"Cloud AI is being updated on this account. Try again later."}},
        {CloudAiConsentOutcome::failed, false, {"Could not save your approval. Try again later."}},
        {CloudAiConsentOutcome::accepted, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        outcome = c.outcome;
        errors.clear();
        // Without this the wait below would be satisfied by the previous round's request.
        askedFrom.clear();
        entry->consentSwitch().set_active(true);
        ASSERT_TRUE(harness->runUntil([&] { return !askedFrom.empty(); }));
        EXPECT_EQ(askedFrom.front(), entry.get());
        // Declining leaves the switch off: the row shows the account's value again.
        EXPECT_TRUE(switchShows(c.on));
        // In the accepted case the switch already reads on from set_active, so the status text is
        // what proves that the new snapshot came in.
        EXPECT_TRUE(harness->runUntil(
            [&] { return entry->statusText().starts_with(c.on ? "On" : "Off"); }));
        EXPECT_EQ(errors, c.errors);
    }
}

TEST_F(CloudSettingsEntry, SwitchOffAsksFirstThenRevokes) {
    makeEntry();
    readSnapshot();
    turnOff = false;
    entry->consentSwitch().set_active(false);
    ASSERT_TRUE(harness->runUntil([&] { return turnOffAsked == 1; }));
    // The switch was just set to off, so this waits for the row to put it back.
    EXPECT_TRUE(switchShows(true));  // "Cancel": still approved, nothing revoked
    EXPECT_EQ(std::count(port->calls.begin(), port->calls.end(), "revoke_ai_data_processing"), 0);

    turnOff = true;
    entry->consentSwitch().set_active(false);
    // The counter runs on from the first round, so the second question brings it to 2. A question
    // raised by the row restoring its own switch would push it past that.
    ASSERT_TRUE(harness->runUntil([&] { return turnOffAsked == 2; }));
    EXPECT_EQ(turnOffAsked, 2);  // one question per change, however GTK tells it
    EXPECT_TRUE(harness->runUntil(
        [&] { return entry->statusText() == "Off. Chats stay on this device."; }));
    EXPECT_FALSE(entry->consentSwitch().get_active());
    // One call over both rounds: the cancelled one added none.
    EXPECT_EQ(std::count(port->calls.begin(), port->calls.end(), "revoke_ai_data_processing"), 1);
}

TEST_F(CloudSettingsEntry, CircleOpensTheUsageSheetWhoseConsentRowSwitches) {
    port->consent = false;
    makeEntry();
    readSnapshot();
    entry->usageCircle().clicked();
    ASSERT_NE(entry->usageDialog(), nullptr);
    // The dialog exists as soon as the click returns, but it is mapped only once the main loop has
    // run.
    ASSERT_TRUE(harness->runUntil([&] { return entry->usageDialog()->get_mapped(); }));
    ASSERT_NE(entry->usageSheet(), nullptr);
    EXPECT_FALSE(entry->usageSheet()->body().consentAccepted);

    // The sheet's consent row asks over the sheet, and the sheet follows the new snapshot.
    std::vector<Gtk::Switch*> switches;
    // Walks the widget tree and collects the switches. It is a std::function because a lambda held
    // by auto could not call itself by name.
    std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& w) {
        if (auto* s = dynamic_cast<Gtk::Switch*>(&w)) {
            switches.push_back(s);
        }
        if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
            for (auto* child : c->get_children()) {
                find(*child);
            }
        }
    };
    find(*entry->usageSheet());
    // Exactly one match makes front() below certain to be the consent switch.
    ASSERT_EQ(switches.size(), 1U);
    outcome = CloudAiConsentOutcome::accepted;
    switches.front()->set_active(true);
    ASSERT_TRUE(harness->runUntil([&] { return !askedFrom.empty(); }));
    // The request comes from the sheet this time, not from the row as in the switch test above.
    EXPECT_EQ(askedFrom.front(), entry->usageSheet());
    // Fetches the sheet anew on each check and tests for null, since the loop runs between checks
    // and a stored pointer could go stale.
    EXPECT_TRUE(harness->runUntil([&] {
        return entry->usageSheet() != nullptr && entry->usageSheet()->body().consentAccepted;
    }));
    EXPECT_TRUE(switchShows(true));

    entry->usageDialog()->response(Gtk::RESPONSE_CLOSE);
    // The dialog pointer turns null once the close is handled, so the sheet must not be used after
    // this.
    EXPECT_TRUE(harness->runUntil([&] { return entry->usageDialog() == nullptr; }));
}

}  // namespace
}  // namespace kestrova::ai
