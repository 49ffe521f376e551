// The user's standing towards the current terms and privacy documents, and the gate that lets
// cloud sync run only once they are accepted.
#pragma once

#include <optional>
#include <string>

#include "features/cloud_sync/models/sync_enums.h"
#include "services/backend/backend_transport.h"

namespace kestrova::cloud_account {

struct LegalAcceptanceStatus {
    std::string termsVersion;
    std::string privacyVersion;
    std::string termsUrl;
    std::string privacyUrl;
    bool acceptedCurrentDocuments = false;
    bool requiresAcceptance = false;
    bool hasPriorAcceptance = false;

    // Reads the backend's map; a value that is not a map gives none.
    static std::optional<LegalAcceptanceStatus> fromJson(const backend::Json& json);
    friend bool operator==(const LegalAcceptanceStatus&, const LegalAcceptanceStatus&) = default;
};

// Where the status load stands for the gate.
struct LegalStatusLoad {
    bool loading = false;  // first load, or a load after the signed-in state changed
    bool failed = false;   // the last load could not reach the server
    // The newest answer; a load that got none keeps the one before it (the user's terms did
    // not change because the server was away).
    std::optional<LegalAcceptanceStatus> status;
};

cloud_sync::CloudSyncLegalGate legalGateFor(bool signedIn, const LegalStatusLoad& load);

// "Last updated 1 Mar 2025" for a version that starts with an ISO date, else "Version <v>".
std::string legalVersionText(const std::string& version);

// Only https addresses of the backend's documents are opened.
bool isOpenableLegalUrl(const std::string& address);

}  // namespace kestrova::cloud_account
