// BackendClient: the one client of the hosted backend, built over one HTTP client (the stall
// guard in the app). It offers authentication, REST and procedures, storage, server functions
// and realtime channels; every request carries the signed-in user's fresh access token.
#pragma once

#include <memory>

#include "services/backend/auth_client.h"
#include "services/backend/functions_client.h"
#include "services/backend/realtime_client.h"
#include "services/backend/rest_client.h"
#include "services/backend/storage_client.h"

namespace kestrova::backend {

class BackendClient {
  public:
    BackendClient(BackendSettings settings, std::shared_ptr<HttpClient> http,
                  std::shared_ptr<services::SecretStore> sessionStore, AuthClient::Clock clock = {},
                  RealtimeClient::Options realtimeOptions = {});

    // Reads back the stored session.
    Task<void> initialize() { return auth_.initialize(); }

    AuthClient& auth() noexcept { return auth_; }
    const RestClient& rest() const noexcept { return rest_; }
    PostgrestQuery from(std::string table) const { return rest_.from(std::move(table)); }
    Task<Json> rpc(std::string name, Json params = Json::object()) const {
        return rest_.rpc(std::move(name), std::move(params));
    }
    const StorageClient& storage() const noexcept { return storage_; }
    const FunctionsClient& functions() const noexcept { return functions_; }
    RealtimeClient& realtime() noexcept { return realtime_; }
    const BackendSettings& settings() const noexcept { return transport_->settings(); }

  private:
    std::shared_ptr<BackendTransport> transport_;
    AuthClient auth_;
    RestClient rest_;
    StorageClient storage_;
    FunctionsClient functions_;
    RealtimeClient realtime_;
};

}  // namespace kestrova::backend
