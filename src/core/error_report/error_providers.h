// The app-wide error log and error reporter as state holders, so screens and services read them
// through the container (and tests override them with their own).
#pragma once

#include <memory>

#include "core/error_report/error_reporting.h"
#include "core/state/providers.h"

namespace kestrova::error_report {

inline const auto errorLogProvider = Provider<std::shared_ptr<error_log::ErrorLog>>(
    [](Ref&) { return appErrorLog(); }, {.name = "errorLogProvider"});

inline const auto errorReporterProvider = Provider<std::shared_ptr<ErrorReporter>>(
    [](Ref&) { return appErrorReporter(); }, {.name = "errorReporterProvider"});

}  // namespace kestrova::error_report
