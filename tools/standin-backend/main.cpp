// standin-backend: runs the loopback backend until interrupted, printing its address and public
// key so that the app can be started with KESTROVA_BACKEND_URL / KESTROVA_BACKEND_KEY.
//   --port N            listen on N (default: a free port)
//   --db PATH           keep the data in PATH (default: in memory)
//   --token-lifetime S  access tokens live S seconds (default 3600)
//   --missing-cas       the compare-and-set procedure answers PGRST202
//   --missing-column C  the column C of sync_rows does not exist (42703)
//   --row-quota N       refuse data rows past N per user
//   --storage-quota N   refuse objects larger than N bytes
//   --expired-jwt       every access token reads as expired
//   --silent PREFIX     never answer requests whose path starts with PREFIX
//   --ignore-heartbeats realtime heartbeats get no reply
//   --ignore-joins      realtime channel joins get no reply
//   --error-report-status N [--retry-after S]
//                       "error-report" answers N (with that Retry-After) to good uploads
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "standin_backend.h"

namespace {
constexpr const char* kUsage =
    "usage: standin-backend [--port N] [--db PATH] [--token-lifetime S] [--missing-cas]\n"
    "                       [--missing-column C] [--row-quota N] [--storage-quota N]\n"
    "                       [--expired-jwt] [--silent PREFIX] [--ignore-heartbeats]\n"
    "                       [--ignore-joins]\n"
    "                       [--terms-version V] [--privacy-version V]\n"
    "                       [--delete-account-status N]\n"
    "                       [--error-report-status N [--retry-after S]]\n"
    "Runs the loopback stand-in of the hosted backend until interrupted and prints\n"
    "KESTROVA_BACKEND_URL and KESTROVA_BACKEND_KEY for the app.\n";

volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) {
    stopRequested = 1;
}
}  // namespace

int main(int argc, char** argv) {
    kestrova::standin::StandinOptions options;
    kestrova::standin::Switches switches;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "standin-backend: missing value for " << arg << "\n" << kUsage;
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        try {
            if (arg == "--port") {
                options.port = std::stoi(value());
            } else if (arg == "--db") {
                options.databasePath = value();
            } else if (arg == "--token-lifetime") {
                options.accessTokenLifetime = std::chrono::seconds(std::stoll(value()));
            } else if (arg == "--missing-cas") {
                switches.missingCasProcedure = true;
            } else if (arg == "--missing-column") {
                switches.missingColumns.insert(value());
            } else if (arg == "--row-quota") {
                switches.rowQuota = std::stoll(value());
            } else if (arg == "--storage-quota") {
                switches.storageQuotaBytes = std::stoll(value());
            } else if (arg == "--expired-jwt") {
                switches.expireAllTokens = true;
            } else if (arg == "--silent") {
                switches.silentPathPrefix = value();
            } else if (arg == "--ignore-heartbeats") {
                switches.ignoreHeartbeats = true;
            } else if (arg == "--ignore-joins") {
                switches.ignoreJoins = true;
            } else if (arg == "--terms-version") {
                switches.termsVersion = value();
            } else if (arg == "--privacy-version") {
                switches.privacyVersion = value();
            } else if (arg == "--delete-account-status") {
                switches.deleteAccountAnswer =
                    kestrova::standin::ScriptedAnswer{std::stoi(value()), std::nullopt, ""};
            } else if (arg == "--error-report-status") {
                const int status = std::stoi(value());
                if (!switches.errorReportAnswer) {
                    switches.errorReportAnswer.emplace();
                }
                switches.errorReportAnswer->status = status;
            } else if (arg == "--retry-after") {
                if (!switches.errorReportAnswer) {
                    switches.errorReportAnswer.emplace();
                }
                switches.errorReportAnswer->retryAfter = value();
            } else {
                std::cerr << "standin-backend: unknown option " << arg << "\n" << kUsage;
                return 2;
            }
        } catch (const std::exception&) {
            std::cerr << "standin-backend: bad value for " << arg << "\n" << kUsage;
            return 2;
        }
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    kestrova::standin::StandinBackend backend(options);
    backend.setSwitches(switches);
    std::cout << "KESTROVA_BACKEND_URL=" << backend.baseUrl() << "\n"
              << "KESTROVA_BACKEND_KEY=" << backend.publicKey() << std::endl;
    while (stopRequested == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return 0;
}
