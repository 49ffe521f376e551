/*
 * Builds one transport shared by all the service clients and makes the session held by auth_ the
 * source of its access tokens.
 */
#include "services/backend/backend_client.h"

namespace kestrova::backend {

BackendClient::BackendClient(BackendSettings settings, std::shared_ptr<HttpClient> http,
                             std::shared_ptr<services::SecretStore> sessionStore,
                             AuthClient::Clock clock, RealtimeClient::Options realtimeOptions)
    : transport_(std::make_shared<BackendTransport>(std::move(http), std::move(settings))),
      auth_(transport_, std::move(sessionStore), std::move(clock)),
      rest_(transport_),
      storage_(transport_),
      functions_(transport_),
      realtime_(transport_, std::move(realtimeOptions)) {
    // Set last, since auth_ itself needs the transport. The callback holds `this`, so the object
    // must stay at its address.
    transport_->setTokenSource([this]() { return auth_.accessToken(false); });
}

}  // namespace kestrova::backend
