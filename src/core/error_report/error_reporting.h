// The app-wide error log and error reporter: created once at start-up, before the first screen,
// and kept for the life of the process. Views read them through appErrorLog/appErrorReporter.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/error_log/error_log.h"
#include "core/error_report/error_reporter.h"

namespace kestrova::error_report {

// Creates the log over "<application support>/error_log", chains it into the uncaught-error
// hook, creates the reporter and attaches it. `osVersion` describes the system for report
// device records. Main thread; a second call does nothing.
void installErrorReporting(std::shared_ptr<ErrorReportTransport> transport,
                           std::function<std::optional<std::string>()> osVersion);

// Null before installErrorReporting.
std::shared_ptr<error_log::ErrorLog> appErrorLog();
std::shared_ptr<ErrorReporter> appErrorReporter();

}  // namespace kestrova::error_report
