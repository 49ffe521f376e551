/*
 * Answers layout questions from plain window measurements, with no state. The layout tests compare
 * sizes with fixed minimums, while the pane count divides the room into columns and rows and the
 * message puts that count into words.
 */
#include "features/home_screen/logic/home_layout.h"

#include <algorithm>
#include <cmath>

namespace kestrova::home {

namespace {

constexpr double kPaneMinWidth = 420;
constexpr double kPaneMinHeight = 320;
constexpr double kPaneGap = 12;
constexpr int kMaxPaneColumns = 3;
constexpr int kMaxPaneRows = 3;
constexpr int kMaxPanes = 6;

// Spells out that NaN fails, which every caller relies on.
bool atLeast(double value, double bound) {
    return !std::isnan(value) && value >= bound;
}

// Capped before the cast: an unbounded or huge extent would not fit in an int.
int fits(double extent, double minimum) {
    // One pane is the floor, also for an infinite or NaN extent.
    if (!std::isfinite(extent) || !atLeast(extent, minimum)) {
        return 1;
    }
    // The last pane needs no gap after it, so one gap is added to the extent before dividing: a
    // width of 852 gives 864 / 432 = 2 columns, while 851 gives 1.
    return static_cast<int>(
        std::min(std::floor((extent + kPaneGap) / (minimum + kPaneGap)), 1000.0));
}

}  // namespace

bool isWideLayout(double width, double height) {
    const double shortest = std::min(width, height);
    return atLeast(width, kDesktopMinWidth) ||
           (atLeast(shortest, kDesktopMinShortestSide) && atLeast(width, kDesktopNarrowMinWidth));
}

bool isWideDesktop(double width, double height) {
    return isWideLayout(width, height) && atLeast(width, kWideDesktopMinWidth);
}

bool isCompactLayout(double width, double height) {
    const double shortest = std::min(width, height);
    return !std::isnan(shortest) && shortest < kCompactShortestSide;
}

double phoneComposerReserve(bool hasHotbar, bool hasReminderContext, bool hasReminderSuggestion,
                            double bottomInset) {
    return (hasHotbar ? 176 : 124) + bottomInset + (hasReminderContext ? 68 : 0) +
           (hasReminderSuggestion ? 78 : 0);
}

double composerBackdropHeight(double reserve) {
    return (reserve + 118) / 2;
}

int paneCapacity(double width, double height) {
    const int columns = std::clamp(fits(width, kPaneMinWidth), 1, kMaxPaneColumns);
    const int rows = std::clamp(fits(height, kPaneMinHeight), 1, kMaxPaneRows);
    // Three columns by three rows would make nine, so the total is capped separately.
    return std::clamp(columns * rows, 1, kMaxPanes);
}

std::string paneCapacityMessage(int capacity) {
    if (capacity > 5) {
        return "Six notes on screen is the limit. Close one first.";
    }
    if (capacity <= 1) {
        return "This window fits one note at a time. Make it bigger to open another beside it.";
    }
    // The returns above leave only 2 to 5, which match indexes 0 to 3. A change to kMaxPanes needs
    // this table and the text for six changed too.
    static constexpr const char* kWords[] = {"two", "three", "four", "five"};
    return std::string("This window fits ") + kWords[capacity - 2] +
           " notes on screen at once. Close one, or make the window bigger.";
}

}  // namespace kestrova::home
