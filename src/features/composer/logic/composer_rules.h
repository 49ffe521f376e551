// The composer's sizing and labelling rules and the voice level meter's arithmetic, kept apart
// from the widgets so they are checked without a display.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/time/date_time.h"

namespace kestrova::composer {

inline constexpr double kCompactBelowWidth = 430;
inline constexpr std::size_t kMaxVoiceSamples = 28;
inline constexpr std::size_t kMeterBars = 24;
inline constexpr double kMeterRestValue = 0.12;

// The width the embedded composer hands the home view's search field.
double composerSearchWidth(double available);
// A new width within half a pixel of the last reported one is not passed on.
bool searchWidthChanged(std::optional<double> lastReported, double next);
// The full (phone) placement narrower than 430 uses the compact inner spacing.
bool composerIsCompact(bool embedded, double width);

// The capture field's text height: one line at least, at most `maxLines` lines (then it
// scrolls); `contentHeight` is the laid-out text's height.
int captureFieldHeight(int contentHeight, int lineHeight, int maxLines);

std::string newThoughtHint(bool voicePending, bool imagePending);
// The talk button stands in the field while it is empty (blanks are text here) or a voice step,
// a recording or a pending voice note needs it.
bool talkSlotShown(std::string_view text, bool voiceBusy, bool recording, bool voicePending);

// One level reading (dBFS) as a meter sample: -55 and below is 0.08, 0 and above is 1.
double voiceSampleFromLevel(double dbfs);
// The samples with `sample` appended, the oldest dropped beyond 28.
std::vector<double> appendVoiceSample(const std::vector<double>& samples, double sample);
// Always 24 values: the last 24 samples, filled from the left with the rest value.
std::vector<double> levelMeterBars(const std::vector<double>& samples);
struct LevelBarLook {
    double heightFraction;  // of the meter's height
    double opacity;
};
LevelBarLook levelBarLook(double value);
// Whole minutes, ":" and two-digit seconds ("0:07").
std::string voiceDurationLabel(std::chrono::milliseconds duration);

// Image notes: the title made from a file name ("IMG_2041.jpg" -> "IMG 2041").
std::string imageDisplayTitle(std::string_view fileName);
// From the name's extension, else from the MIME type; none when neither says.
std::optional<std::string> imageFileExtension(std::string_view fileName,
                                              std::optional<std::string_view> mimeType);
// Half the intrinsic width, clamped to 160..360; 360 when unknown.
int imageDisplayWidth(std::optional<int> intrinsicWidth);

// The capture text's lines after the first, as body paragraphs: a media note keeps what was
// typed beyond its title line in front of its media block.
std::vector<std::string> captureBodyParagraphs(std::string_view text);

// The date-then-time picker's selectable span around `now`, in days of 24 hours: 730 back and
// 1825 ahead unless the caller names others. A time outside it is brought to its nearer end (the
// calendar cannot grey out days, so the answer and the proposed start are held to the span).
inline constexpr int kPickerPastDays = 730;
inline constexpr int kPickerFutureDays = 1825;
DateTime clampToPickerRange(DateTime picked, DateTime now, int pastDays = kPickerPastDays,
                            int futureDays = kPickerFutureDays);

}  // namespace kestrova::composer
