// The first download of a 10k-note library through the composed app (bench_app.h): another
// device has uploaded the 10k fixture (200 folders, two notes in three in a folder, every note
// linking to the next, bodies of about 2 KB as `bench_sync_first_download` has them) to the
// backend stand-in; the app on a new user's profile signs in, and the boxes it then shows are
// answered as a user answers them: the terms ticked and accepted, the account's encryption
// password typed, "Sync your data?" answered "Sync now". Timed from the pass's
// start (the sync activity begins) until the home list's count shows its final value: notes per
// second (`rows_per_s`), and every count the home list showed after the pass began, of which
// those that were not the final one (`counts_not_final`, goal 0). `cpu_ms.*`: each thread's CPU
// over that span. Needs a keyring on the session bus (scripts/run-app-bench starts one).
// KESTROVA_BENCH_PROFILE_GATE=<file>: prints "DBTID <id>" (the database worker's thread) and waits
// for <file> before the pass, so a profiler can attach to that thread alone.
#include <benchmark/benchmark.h>
#include <gtkmm.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/account_wiring.h"
#include "bench_app.h"
#include "bench_sync_orchestrator.h"
#include "core/async/task.h"
#include "core/prefs/preferences_store.h"
#include "db/creation/schema_creation.h"
#include "db/query/sql_value.h"
#include "features/cloud_sync/account/widgets/encryption_password_dialog.h"
#include "features/cloud_sync/account/widgets/legal_acceptance_dialog.h"
#include "features/cloud_sync/engine/sync_state_notifiers.h"
#include "features/home_screen/widgets/home_screen.h"
#include "features/home_screen/widgets/sync_now_dialog.h"
#include "home_fixture.h"
#include "services/backend/backend_client.h"
#include "services/backend/soup_http_client.h"
#include "services/backend/stalled_request_guard.h"
#include "services/backend/supabase_startup.h"
#include "services/backend/supabase_sync_service.h"
#include "services/secure_storage/libsecret_store.h"
#include "standin_backend.h"

namespace {

using namespace kestrova;
using namespace kestrova::bench::app_harness;

constexpr int kNotes = 10'000;
const std::string kEmail = "first-download@example.com";
const std::string kAccountPassword = "correct horse";
const std::string kEncryptionPassword = "Lantern-river-77";

double secondsOf(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The first device: the fixture with links and 2 KB bodies, signed up and uploaded (not timed).
bool uploadLibrary(const standin::StandinBackend& server, const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    auto database = std::make_shared<db::AppDatabase>((dir / "kestrova_db.sqlite").string());
    db::installSchemaCreation(*database);
    fixtures::fillHomeFixture(*database, {kNotes, 200, 0});
    runUntilComplete(database->customStatement(
        "UPDATE thoughts SET body = body || char(10) || 'See [[' || "
        "(SELECT t.title FROM thoughts t WHERE t.id = thoughts.id % 10000 + 1) || '|' || "
        "(thoughts.id % 10000 + 1) || ']].' || char(10) || "
        "substr(replace(hex(zeroblob(60)), '00', 'a line of ordinary note text with words, '), "
        "1, 1900)"));
    runUntilComplete(database->customStatement("UPDATE thoughts SET body_plaintext = body"));
    auto secrets = std::make_shared<services::MemorySecretStore>();
    auto client = std::make_shared<backend::BackendClient>(
        backend::BackendSettings{server.baseUrl(), server.publicKey()},
        std::make_shared<backend::StalledRequestGuard>(std::make_shared<backend::SoupHttpClient>(),
                                                       std::chrono::seconds(60)),
        secrets);
    runUntilComplete(client->auth().signUp(kEmail, kAccountPassword));
    PreferencesStore preferences(dir);
    // The app's own key settings: the key the app derives from the password must open the rows.
    auto passwords = std::make_shared<services::EncryptionPasswordService>(
        secrets, std::make_shared<services::KeyDerivationService>());
    auto gateway = std::make_shared<backend::SupabaseSyncService>(*client);
    const cloud_sync::SyncResult up = runUntilComplete(
        cloud_sync::bench::bareOrchestrator(database, gateway, passwords, &preferences)
            ->sync(kEncryptionPassword, cloud_sync::SyncActivitySource::manual));
    runUntilComplete(database->close());
    return std::holds_alternative<cloud_sync::SyncSuccess>(up);
}

bool isCountText(const std::string& text) {
    const auto space = text.find(' ');
    return space != std::string::npos && space > 0 &&
           text.find_first_not_of("0123456789") == space &&
           (text.substr(space) == " notes" || text.substr(space) == " note");
}

template <typename D>
D* shownDialog() {
    for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
        if (auto* dialog = dynamic_cast<D*>(top); dialog != nullptr && dialog->get_mapped()) {
            return dialog;
        }
    }
    return nullptr;
}

struct Shown {
    Clock::time_point at;
    std::string text;
};

void BM_AppFirstDownload10kNotes(benchmark::State& state) {
    if (!initAppGtk()) {
        state.SkipWithError("no display with XTEST");
        return;
    }
    for (auto _ : state) {
        const auto dir = profile() / "download";
        standin::StandinOptions serverOptions;
        serverOptions.databasePath = (dir / "cloud.sqlite").string();
        std::filesystem::create_directories(dir);
        standin::StandinBackend server(serverOptions);
        if (!uploadLibrary(server, dir / "first-device")) {
            state.SkipWithError("the first device's upload failed");
            return;
        }
        runUntilComplete(services::LibsecretStore().removeAll());
        backend::setBackendStartupOverrides(
            {nullptr, std::make_shared<services::MemorySecretStore>(),
             backend::BackendSettings{server.baseUrl(), server.publicKey()}});

        ComposedApp app;
        if (!app.settle(std::chrono::seconds(3))) {
            state.SkipWithError("the window never became active (no window manager?)");
            return;
        }
        auto account = app.app->account().account();
        pumpUntil([&] { return account->backend().available(); }, std::chrono::seconds(10));
        runUntilComplete(account->backend().signIn(kEmail, kAccountPassword));
        account->sessionChanged();
        pumpUntil(
            [&] {
                return account->state().legalGate() != cloud_sync::CloudSyncLegalGate::checking;
            },
            std::chrono::seconds(10));
        // The terms as a user accepts them: the box the sign-in opened, ticked, then "Accept".
        // (Accepted behind the box's back, it stayed open over the window for the whole pass.)
        cloud_account::LegalAcceptanceDialog* terms = nullptr;
        pumpUntil(
            [&] {
                return (terms = shownDialog<cloud_account::LegalAcceptanceDialog>()) != nullptr;
            },
            std::chrono::seconds(10));
        if (terms == nullptr) {
            state.SkipWithError("the sign-in asked for no terms");
            return;
        }
        auto* agree = findShown<Gtk::CheckButton>(*terms, [](Gtk::CheckButton&) { return true; });
        if (agree == nullptr) {
            state.SkipWithError("the terms box has no tick box");
            return;
        }
        // Each click once the box is the active window (see the offer's answer below), and again
        // while it has not taken.
        pumpUntil([&] { return terms->is_active(); }, std::chrono::seconds(10));
        for (int tries = 0; tries < 3 && !agree->get_active(); ++tries) {
            xClick(*agree);
            pumpUntil([&] { return agree->get_active(); }, std::chrono::seconds(3));
        }
        xClick(terms->acceptButton());
        pumpUntil(
            [&] {
                return shownDialog<cloud_account::LegalAcceptanceDialog>() == nullptr &&
                       account->state().legalGate() == cloud_sync::CloudSyncLegalGate::accepted;
            },
            std::chrono::seconds(10));
        if (account->state().legalGate() != cloud_sync::CloudSyncLegalGate::accepted) {
            state.SkipWithError("the terms were not taken");
            return;
        }

        // The home list's count, each value it is given from here on.
        Gtk::Label* count = findShown<Gtk::Label>(app.window, [](Gtk::Label& label) {
            return label.get_style_context()->has_class("dim-label") &&
                   isCountText(label.get_text()) &&
                   label.get_ancestor(home::HomeScreen::get_type()) != nullptr;
        });
        if (count == nullptr) {
            state.SkipWithError("no count over the home list");
            return;
        }
        // For a profile of the database's worker alone: its thread id, then a wait (30 s at
        // most) until the file the variable names exists (perf record -t <id> started meanwhile).
        if (const char* gate = std::getenv("KESTROVA_BENCH_PROFILE_GATE")) {
            const long tid =
                runUntilComplete(app.app->container().read(databaseProvider)->run([](db::Session&) {
                    return static_cast<long>(::gettid());
                }));
            std::fprintf(stderr, "DBTID %ld\n", tid);
            pumpUntil([&] { return std::filesystem::exists(gate); }, std::chrono::seconds(30));
        }
        const std::string before = count->get_text();
        std::vector<Shown> shown;
        auto counting = count->property_label().signal_changed().connect([&] {
            const std::string text = count->get_text();
            if (text != (shown.empty() ? before : shown.back().text)) {
                shown.push_back({Clock::now(), text});
            }
        });

        // The pass's start and end, as the app's activity says.
        auto activity = app.app->container().notifier(cloud_sync::syncActivityProvider);
        std::optional<Clock::time_point> begun, ended;
        ThreadCpu cpu;
        auto watching = app.app->container().listen(
            cloud_sync::syncActivityProvider, [&](const cloud_sync::SyncActivityState& s) {
                if (!s.activeSources.empty() && !begun) {
                    begun = Clock::now();
                    cpu.start();
                } else if (s.activeSources.empty() && begun && !ended) {
                    ended = Clock::now();
                }
            });

        // The terms accepted, the app asks for the account's encryption password by itself and
        // then offers "Sync your data?", answered "Sync now", as a user answers them.
        // Clicked once the box is the active window (placed by the window manager, as a user
        // sees it), and again only if the same box is still there 3 s later: under load a click
        // given as the box maps can land where it was not yet, and a second one at once might
        // land behind it.
        home::SyncNowDialog* answered = nullptr;
        Clock::time_point answeredAt;
        const auto answerTheOffer = [&answered, &answeredAt] {
            auto* offer = shownDialog<home::SyncNowDialog>();
            if (offer == nullptr || !offer->is_active() ||
                (offer == answered && Clock::now() - answeredAt < std::chrono::seconds(3))) {
                return;
            }
            if (auto* syncNow = findShown<Gtk::Button>(
                    *offer, [](Gtk::Button& b) { return b.get_label() == "Sync now"; })) {
                answered = offer;
                answeredAt = Clock::now();
                xClick(*syncNow);
            }
        };
        cloud_account::EncryptionPasswordDialog* password = nullptr;
        pumpUntil(
            [&] {
                answerTheOffer();
                return (password = shownDialog<cloud_account::EncryptionPasswordDialog>()) !=
                       nullptr;
            },
            std::chrono::seconds(20));
        if (password == nullptr) {
            state.SkipWithError("the encryption password was not asked for");
            return;
        }
        password->passwordEntry().set_text(kEncryptionPassword);
        const auto submitted = Clock::now();
        password->submit();
        const bool passEnded = pumpUntil(
            [&] {
                answerTheOffer();
                return ended.has_value();
            },
            std::chrono::seconds(240));
        cpu.report(state, 1, "cpu_ms");
        // Whatever the list still owes after the pass: shown within some quiet seconds.
        pumpFor(std::chrono::seconds(10));
        counting.disconnect();
        watching.close();
        const auto status = runUntilComplete(
            app.app->container()
                .read(databaseProvider)
                ->customSelect("SELECT last_sync_status, last_sync_error FROM sync_metadata"));
        const auto text = [&](int column) {
            return status.empty() || db::isSqlNull(status.front().value(column))
                       ? std::string()
                       : db::readAs<std::string>(status.front().value(column));
        };
        if (!passEnded || !begun || text(0) != "success") {
            const std::string why = !begun       ? "no sync activity began"
                                    : !passEnded ? "it did not end"
                                                 : "it ended " + text(0) + ": " + text(1);
            state.SkipWithError(("the download pass did not succeed (" + why + ")").c_str());
            return;
        }
        const std::string final = count->get_text();
        // When the final count was shown for good (the last change to it).
        Clock::time_point finalAt = *begun;
        int notFinal = 0;
        for (const Shown& s : shown) {
            if (s.at < *begun) {
                continue;
            }
            std::fprintf(stderr, "home count %.2f s after the pass began: %s\n",
                         secondsOf(s.at - *begun), s.text.c_str());
            if (s.text != final) {
                ++notFinal;
            } else {
                finalAt = s.at;
            }
        }
        const double span = secondsOf(std::max(finalAt, *ended) - *begun);
        const auto atHome = runUntilComplete(
            app.app->container()
                .read(databaseProvider)
                ->customSelect(
                    "SELECT COUNT(*) FROM thoughts WHERE deleted = 0 AND river_id IS NULL"));
        state.counters["rows_per_s"] = kNotes / span;
        state.counters["seconds_to_final_count"] = span;
        state.counters["pass_seconds"] = secondsOf(*ended - *begun);
        state.counters["password_to_pass_s"] = secondsOf(*begun - submitted);
        state.counters["counts_not_final"] = notFinal;
        state.counters["final_count"] = std::atof(final.c_str());
        state.counters["db_notes_at_home"] =
            atHome.empty() ? -1
                           : static_cast<double>(std::get<std::int64_t>(atHome.front().value(0)));
        state.SetLabel("before: " + before + ", final: " + final);
        state.SetIterationTime(span);
        runUntilComplete(services::LibsecretStore().removeAll());
    }
}
BENCHMARK(BM_AppFirstDownload10kNotes)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
