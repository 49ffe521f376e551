/*
 * Keeps one error log, its hook and its reporter in a function-local static that
 * installErrorReporting fills and the two getters read.
 */
#include "core/error_report/error_reporting.h"

#include "core/build_info.h"

namespace kestrova::error_report {
namespace {

// Destroyed in reverse order at process exit: the reporter and the hook go before this reference
// to the log.
struct Slots {
    std::shared_ptr<error_log::ErrorLog> log;
    std::unique_ptr<error_log::ErrorLogHook> hook;
    std::shared_ptr<ErrorReporter> reporter;
};

Slots& slots() {
    static Slots instance;
    return instance;
}

}  // namespace

void installErrorReporting(std::shared_ptr<ErrorReportTransport> transport,
                           std::function<std::optional<std::string>()> osVersion) {
    Slots& s = slots();
    // A set log marks the installation as done; a repeated call leaves its transport and osVersion
    // unused.
    if (s.log) {
        return;
    }
    s.log = error_log::ErrorLog::create();
    s.hook = std::make_unique<error_log::ErrorLogHook>(s.log);
    s.reporter = std::make_shared<ErrorReporter>(ErrorReporter::Inputs{
        FileErrorReportStore::open(), std::move(transport), mainLoopScheduler(),
        [] {
            // Version "1.4" with build number "27" gives "1.4+27"; an empty build number gives
            // "1.4" alone.
            std::string text = build::kVersion;
            const std::string number = build::kBuildNumber;
            if (!number.empty()) {
                text += "+" + number;
            }
            return std::optional<std::string>(text);
        },
        std::move(osVersion)});
    s.reporter->attach(*s.log);
}

std::shared_ptr<error_log::ErrorLog> appErrorLog() {
    return slots().log;
}

std::shared_ptr<ErrorReporter> appErrorReporter() {
    return slots().reporter;
}

}  // namespace kestrova::error_report
