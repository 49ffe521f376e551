/*
 * Pure functions that turn widths, text, sound levels and file names into what the composer shows.
 * They keep no state: the caller holds the voice samples, passes them through appendVoiceSample
 * for each reading, and draws the result by way of levelMeterBars and levelBarLook.
 */
#include "features/composer/logic/composer_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "core/text/case.h"
#include "core/text/whitespace.h"

namespace kestrova::composer {

double composerSearchWidth(double available) {
    // Whichever limit is smaller wins: 100 gives 52 from the scaled width, 400 gives 308 from the
    // 77 percent share, and 1000 gives 468, the most the scaled width can reach.
    const double scaled = std::clamp(available - 60, 0.0, 360.0) * 1.3;
    return std::min(scaled, available * 0.77);
}

bool searchWidthChanged(std::optional<double> lastReported, double next) {
    // With nothing reported yet, any width counts as changed.
    return !lastReported || std::abs(*lastReported - next) > 0.5;
}

bool composerIsCompact(bool embedded, double width) {
    return !embedded && width < kCompactBelowWidth;
}

int captureFieldHeight(int contentHeight, int lineHeight, int maxLines) {
    // Raising both values to at least 1 keeps the lower bound from passing the upper one, which
    // std::clamp requires. With lines of 20 and a limit of 5, a content height of 130 gives 100.
    const int line = std::max(lineHeight, 1);
    return std::clamp(contentHeight, line, line * std::max(maxLines, 1));
}

std::string newThoughtHint(bool voicePending, bool imagePending) {
    if (voicePending)
        return "What did you talk about?";
    if (imagePending)
        return "What is this image about?";
    return "New note";
}

bool talkSlotShown(std::string_view text, bool voiceBusy, bool recording, bool voicePending) {
    return text.empty() || voiceBusy || recording || voicePending;
}

double voiceSampleFromLevel(double dbfs) {
    // NaN is caught first because clamp would let it through. Otherwise the range is linear: -27.5
    // gives 0.5.
    if (std::isnan(dbfs))
        return 0.08;
    return std::max(std::clamp((dbfs + 55) / 55, 0.0, 1.0), 0.08);
}

std::vector<double> appendVoiceSample(const std::vector<double>& samples, double sample) {
    std::vector<double> next = samples;
    next.push_back(sample);
    if (next.size() > kMaxVoiceSamples)
        next.erase(next.begin(), next.end() - static_cast<std::ptrdiff_t>(kMaxVoiceSamples));
    return next;
}

std::vector<double> levelMeterBars(const std::vector<double>& samples) {
    std::vector<double> bars(kMeterBars, kMeterRestValue);
    // Ten samples leave 14 rest values in front of them, so the newest sample is at the right end.
    const std::size_t shown = std::min(samples.size(), kMeterBars);
    std::copy(samples.end() - static_cast<std::ptrdiff_t>(shown), samples.end(),
              bars.end() - static_cast<std::ptrdiff_t>(shown));
    return bars;
}

LevelBarLook levelBarLook(double value) {
    // The opacity floor of 0.3 takes over below about 0.067. A value of 0.5 gives height 0.59 and
    // opacity 0.625.
    return {std::clamp(value * 0.82 + 0.18, 0.18, 1.0), std::max(value * 0.75 + 0.25, 0.3)};
}

std::string voiceDurationLabel(std::chrono::milliseconds duration) {
    // Part seconds are cut off and negative durations become zero: 125900 ms reads "2:05".
    const auto seconds = std::max<long long>(0, duration.count() / 1000);
    char out[32];
    std::snprintf(out, sizeof out, "%lld:%02lld", seconds / 60, seconds % 60);
    return out;
}

namespace {

bool asciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

std::string imageDisplayTitle(std::string_view fileName) {
    std::string_view name = text::trim(fileName);
    if (name.empty())
        return "Image";
    const auto dot = name.rfind('.');
    // Only the last extension goes, so "a.b.jpg" becomes "a.b". A name whose only dot comes first
    // is kept whole.
    if (dot != std::string_view::npos && dot > 0)
        name = text::trim(name.substr(0, dot));
    std::string out;
    bool pendingSpace = false;
    for (const char c : name) {
        // A separator is only remembered here and written before the next ordinary character. Runs
        // therefore shrink to one space, and those at either end vanish: "_IMG__20-41" becomes
        // "IMG 20 41".
        if (c == '_' || c == '-' || asciiSpace(c)) {
            pendingSpace = true;
            continue;
        }
        if (pendingSpace && !out.empty())
            out += ' ';
        pendingSpace = false;
        out += c;
    }
    out = std::string(text::trim(out));
    return out.empty() ? "Image" : out;
}

std::optional<std::string> imageFileExtension(std::string_view fileName,
                                              std::optional<std::string_view> mimeType) {
    const std::string_view name = text::trim(fileName);
    const auto dot = name.rfind('.');
    // A name ending in a dot has no extension and falls through to the MIME type, while ".png"
    // does give "png".
    if (dot != std::string_view::npos && dot + 1 < name.size())
        return text::toLower(name.substr(dot + 1));
    if (!mimeType)
        return std::nullopt;
    static const std::map<std::string, std::string, std::less<>> byMime = {
        {"image/avif", "avif"}, {"image/bmp", "bmp"},   {"image/x-icon", "ico"},
        {"image/png", "png"},   {"image/jpeg", "jpg"},  {"image/gif", "gif"},
        {"image/webp", "webp"}, {"image/heic", "heic"}, {"image/heif", "heif"},
        {"image/tiff", "tiff"},
    };
    const auto it = byMime.find(text::toLower(text::trim(*mimeType)));
    if (it == byMime.end())
        return std::nullopt;
    return it->second;
}

int imageDisplayWidth(std::optional<int> intrinsicWidth) {
    if (!intrinsicWidth || *intrinsicWidth <= 0)
        return 360;
    // Halves away from zero: w is positive, so floor(w / 2 + 0.5).
    const int half = (*intrinsicWidth + 1) / 2;
    // An odd width of 321 halves to 161; 200 is raised to 160 and 800 lowered to 360.
    return std::clamp(half, 160, 360);
}

std::vector<std::string> captureBodyParagraphs(std::string_view text) {
    std::vector<std::string> out;
    const std::string_view trimmed = text::trim(text);
    const auto firstBreak = trimmed.find('\n');
    if (firstBreak == std::string_view::npos)
        return out;
    std::string_view rest = trimmed.substr(firstBreak + 1);
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        // On the last line end is npos, and substr then takes all that remains. Blank lines are
        // dropped, so "Title", an empty line and "a" give just "a".
        const std::string_view line = text::trim(rest.substr(0, end));
        if (!line.empty())
            out.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return out;
}

DateTime clampToPickerRange(DateTime picked, DateTime now, int pastDays, int futureDays) {
    // A day in microseconds, the unit of epochMicros. Both ends belong to the span, so a time
    // exactly on one is returned unchanged.
    constexpr std::int64_t kDay = 86'400'000'000LL;
    const std::int64_t first = now.epochMicros - std::int64_t{pastDays} * kDay;
    const std::int64_t last = now.epochMicros + std::int64_t{futureDays} * kDay;
    if (picked.epochMicros < first) {
        return DateTime::fromMicros(first);
    }
    if (picked.epochMicros > last) {
        return DateTime::fromMicros(last);
    }
    return picked;
}

}  // namespace kestrova::composer
