// The app-wide ErrorReporter as the root state sees it.
#pragma once

#include <memory>

#include "app/root/root_ports.h"
#include "core/error_report/error_reporter.h"

namespace kestrova::app {

// Wraps the reporter; the consent listener hears each change of its consent-needed flag. The
// reporter has a single change callback, which this adapter takes over while a listener is set.
std::unique_ptr<RootErrorReporter> rootErrorReporter(
    std::shared_ptr<error_report::ErrorReporter> reporter);

}  // namespace kestrova::app
