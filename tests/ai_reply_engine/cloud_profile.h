// The default cloud model over the backend stand-in's relay, signed in, with the app's reply
// engine ports on a database file and preferences that outlive each start of the app.
#pragma once

#include <gtest/gtest.h>

#include <glib.h>

#include <algorithm>
#include <thread>

#include "app/ai_reply_engine_wiring.h"
#include "core/async/run_until_complete.h"
#include "core/prefs/preferences_provider.h"
#include "core/prefs/preferences_store.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/database_provider.h"
#include "db/query/sql_value.h"
#include "features/ai/chat/coordination/ai_chat_run_providers.h"
#include "features/ai/cloud/bridge/cloud_ai_bridge.h"
#include "features/ai/cloud/bridge/cloud_selection.h"
#include "features/ai/cloud/relay/cloud_relay_link.h"
#include "features/ai/runtime/providers/local_ai_providers.h"
#include "services/backend/backend_client.h"
#include "services/backend/soup_http_client.h"
#include "services/secure_storage/secret_store.h"
#include "standin_backend.h"
#include "support/temp_dir.h"

namespace kestrova::ai::testing {

// Runs the default GLib main context on the calling thread until the condition holds or the limit
// passes. The condition is evaluated on each pass and once more at the end, so it must be cheap
// and repeatable, and one that turns true in the last pass still counts.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < until) {
        // FALSE makes the iteration return at once when no event is ready, so the deadline is
        // still looked at while nothing arrives; the short sleep keeps the loop from spinning.
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

// Holds what survives between starts: the backend and its signed-in account, the connection pool,
// the secrets, the folder and the preferences. Each Start adds its own database object and
// container on top, and must be destroyed before the profile, because its callbacks point back
// here.
struct CloudProfile {
    // The client is built in the body because it needs the server's address and key. Signing up
    // here gives the first start a session to take access tokens from.
    CloudProfile() {
        client = std::make_unique<backend::BackendClient>(
            backend::BackendSettings{server.baseUrl(), server.publicKey()}, http, secrets);
        runUntilComplete(client->auth().signUp("resume@example.com", "correct horse"));
    }

    // One start of the app over the same database file and preferences.
    struct Start {
        std::shared_ptr<db::AppDatabase> database;
        std::unique_ptr<ProviderContainer> container;
        ~Start() {
            // The container goes first because its providers use the database; only then is the
            // database closed, and the wait lets the next start open the same file after the close
            // has ended.
            container.reset();
            runUntilComplete(database->close());
        }
        // Returns the first column of the first row. No row and an SQL NULL both come back as
        // "NULL", so a test can poll for a row that is not written yet.
        std::string text(std::string sql) {
            const auto rows = runUntilComplete(database->customSelect(std::move(sql)));
            if (rows.empty() || db::isSqlNull(rows.at(0).value(0))) {
                return "NULL";
            }
            return db::readAs<std::string>(rows.at(0).value(0));
        }
    };

    std::unique_ptr<Start> start() {
        auto s = std::make_unique<Start>();
        s->database = std::make_shared<db::AppDatabase>((dir.path() / "app.db").string());
        db::installSchemaCreation(*s->database);
        // The callbacks below keep this plain pointer and run long after start() has returned, so
        // the profile must stay at its address while a Start lives.
        CloudProfile* self = this;
        auto services = [self](const std::string& id) -> std::shared_ptr<LocalAiService> {
            CloudBridgeOptions options;
            options.modelId = id;
            options.relayUrl = cloudFunctionUri(self->server.baseUrl());
            options.publicKey = self->server.publicKey();
            // The token is asked for at the time of the call, not captured here, so a renewed one
            // is picked up and the bridge can force a renewal.
            options.accessToken = [self](bool force) {
                return self->client->auth().accessToken(force);
            };
            options.pool = self->http;
            options.clock.loop = systemLoopClock();
            options.clock.utcNow = [] { return DateTime::nowUtc(); };
            // Zero jitter keeps delays the same from run to run.
            options.clock.jitterMs = [] { return 0; };
            // The tool loop gets the same clock as the bridge, so both measure time alike.
            options.runner = std::make_shared<AiToolLoopRunner>(options.clock.loop);
            return std::make_shared<BridgeLocalAiService>(std::make_shared<CloudAiBridge>(options));
        };
        // The on-device runtime is switched off and the cloud switched on, so replies have to come
        // through the relay. Preferences and database are the profile's own objects, which is how
        // a second start sees what the first one saved.
        s->container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            preferencesStoreProvider.overrideWithValue(prefs),
            databaseProvider.overrideWithValue(s->database),
            llamaAvailableProvider.overrideWithValue(false),
            localModelFolderProvider.overrideWithValue(dir.path() / "llama_models"),
            cloudAiAvailableProvider.overrideWithValue(true),
            cloudChatModelsProvider.overrideWithValue(
                std::function<std::optional<CloudChatModelInfo>(const std::string&)>(
                    cloudChatModelInfo)),
            cloudAiServicesProvider.overrideWithValue(
                std::function<std::shared_ptr<LocalAiService>(const std::string&)>(services)),
            app::aiReplyEngineOverride(),
        });
        return s;
    }

    // Replies are handed out in the order they were queued, one for each generating request, so a
    // test must queue them in the order the app will ask, the chat's naming and the review
    // included. The gap is the pause between two events and is zero by default.
    void queueReply(std::vector<std::string> events, std::chrono::milliseconds gap = {}) {
        standin::AiGenerateReply reply;
        reply.events = std::move(events);
        reply.gap = gap;
        server.queueAiReply(std::move(reply));
    }

    // Order matters from here on: members are destroyed in reverse, so the client goes before the
    // secrets and connections it was given, and the server goes last.
    standin::StandinBackend server;
    std::shared_ptr<backend::SoupHttpClient> http = std::make_shared<backend::SoupHttpClient>();
    std::shared_ptr<services::MemorySecretStore> secrets =
        std::make_shared<services::MemorySecretStore>();
    std::unique_ptr<backend::BackendClient> client;
    kestrova::testing::TempDir dir;
    // Declared after the folder because its initializer reads the folder's path.
    std::shared_ptr<PreferencesStore> prefs =
        std::make_shared<PreferencesStore>(dir.path() / "prefs");
};

}  // namespace kestrova::ai::testing
