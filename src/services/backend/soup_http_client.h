// The real transfer, over libsoup-3.0: one SoupSession (created and used on the main thread),
// the request body sent from memory, and the response body read in chunks of up to 64 KiB only
// while the reader is listening and not paused, so a paused reader holds the socket back.
#pragma once

#include <memory>

#include "services/backend/http_client.h"

typedef struct _SoupSession SoupSession;

namespace kestrova::backend {

class SoupHttpClient final : public HttpClient {
  public:
    SoupHttpClient();
    ~SoupHttpClient() override;
    SoupHttpClient(const SoupHttpClient&) = delete;
    SoupHttpClient& operator=(const SoupHttpClient&) = delete;

    Task<HttpResponse> send(HttpRequest request) override;

    SoupSession* session() const noexcept { return session_; }

  private:
    SoupSession* session_;  // owned; unreferenced in the destructor
};

}  // namespace kestrova::backend
