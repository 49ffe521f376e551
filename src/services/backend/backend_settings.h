// Where the hosted backend is and the public client key it expects. Both are build settings
// (CMake cache KESTROVA_BACKEND_URL / KESTROVA_BACKEND_KEY, empty by default) that the
// environment variables of the same names override for development and tests.
#pragma once

#include <string>

namespace kestrova::backend {

struct BackendSettings {
    std::string baseUrl;    // without a trailing "/"
    std::string publicKey;  // the anonymous client key; not a secret, but never built in

    bool configured() const { return !baseUrl.empty() && !publicKey.empty(); }

    // The environment first, then the build settings.
    static BackendSettings fromEnvironment();
};

}  // namespace kestrova::backend
