/*
 * Settles the backend's address and key, letting an environment variable win over the built-in
 * default.
 */
#include "services/backend/backend_settings.h"

#include <cstdlib>

namespace kestrova::backend {
namespace {

std::string setting(const char* variable, const char* buildDefault) {
    const char* value = std::getenv(variable);
    // A variable set to nothing counts as unset.
    return value != nullptr && *value != '\0' ? std::string(value) : std::string(buildDefault);
}

}  // namespace

BackendSettings BackendSettings::fromEnvironment() {
    BackendSettings settings;
    settings.baseUrl = setting("KESTROVA_BACKEND_URL", KESTROVA_BACKEND_URL_DEFAULT);
    // Paths appended later begin with "/", so every trailing one goes: "host//" becomes "host".
    while (!settings.baseUrl.empty() && settings.baseUrl.back() == '/') {
        settings.baseUrl.pop_back();
    }
    settings.publicKey = setting("KESTROVA_BACKEND_KEY", KESTROVA_BACKEND_KEY_DEFAULT);
    return settings;
}

}  // namespace kestrova::backend
