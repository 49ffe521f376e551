// The texts and geometry of the screens that stand outside the application shell: the splash,
// the screen shown when the database could not be brought to the current schema, and the crash
// view. Kept free of GTK so the rules can be checked without a display.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/error_report/error_reporter.h"
#include "db/startup/upgrade_failure.h"
#include "design/color.h"
#include "design/color_scheme.h"

namespace kestrova::app {

// --- Splash ---

struct SplashColors {
    design::Argb background = 0;
    design::Argb mark = 0;
};
inline constexpr int kSplashLoaderSize = 64;

// The ink surface and primary text of the platform's brightness (light when unknown).
SplashColors splashColorsFor(std::optional<design::Brightness> platform);

// --- Database update failed ---

struct DatabaseUpdateFailedText {
    std::string title;
    std::vector<std::string> lines;  // in order, the closing warning last
    bool operator==(const DatabaseUpdateFailedText&) const = default;
};

inline constexpr const char* kTryAgainLabel = "Try again";
inline constexpr const char* kTryingAgainLabel = "Trying again\u2026";
inline constexpr const char* kWriteToLabel = "If trying again doesn't help, write to";
// On this desktop nothing the user can uninstall removes the notes, but deleting the data folder
// does: that is what the warning must talk about.
inline constexpr const char* kDontDeleteLine =
    "Don't delete Kestrova's data folder to fix this: it holds the notes on this computer.";
inline constexpr int kDatabaseScreenMaxWidth = 400;

DatabaseUpdateFailedText databaseUpdateFailedText(const db::DatabaseUpgradeFailure& failure);

// "1 MB", "1023 MB", "1.0 GB", "1.5 GB": whole megabytes rounded up (at least 1), from 1024 MB
// gigabytes rounded up to one decimal.
std::string formatSpaceNeeded(std::int64_t bytesNeeded);

// The line that asks for free space; without a known amount it asks for space in general.
std::string spaceNeededLine(std::int64_t bytesNeeded);

// Where users write when a retry does not help: the build's support address.
std::string supportEmailAddress();

// --- Crash view ---

inline constexpr const char* kCrashTitle = "Something went wrong";
inline constexpr const char* kCrashBody =
    "This part of Kestrova hit an unexpected error.\n"
    "Your thoughts are safe \u2014 restarting the app should fix it.";
inline constexpr int kCrashDesignWidth = 560;

struct CrashReportLine {
    enum class Kind { text, button };
    Kind kind = Kind::text;
    std::string label;
    bool operator==(const CrashReportLine&) const = default;
};

// What the report line under the crash text shows for the report's status.
CrashReportLine crashReportLineFor(error_report::ErrorReportStatus status,
                                   error_report::ErrorReportConsent consent);

// The crash content is laid out at most `designWidth` wide and, when taller than the room it
// has, drawn scaled down to fit (never up). An unbounded height never scales.
int shrinkToFitChildWidth(int availableWidth, int designWidth);
double shrinkToFitScale(std::optional<double> availableHeight, double childHeight);

}  // namespace kestrova::app
