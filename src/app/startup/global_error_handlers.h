// The process's error hooks, installed once at start-up before the first screen: failures nobody
// caught are written to the debug log and treated as handled, and the app-wide error log and
// error reporter are created and put in front of them.
#pragma once

#include <memory>

#include "core/error_report/error_report_upload.h"

namespace kestrova::app {

// Main thread; later calls do nothing. `transport` uploads the reports the user agreed to send.
// The reporter describes this computer by the system's descriptive name and no device model.
void installGlobalErrorHandlers(std::shared_ptr<error_report::ErrorReportTransport> transport);

// A transport for builds that cannot reach the backend: every upload waits for a later try.
std::shared_ptr<error_report::ErrorReportTransport> unavailableErrorReportTransport();

}  // namespace kestrova::app
