#include "features/notifications/logic/reminder_presets.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cstdlib>

namespace kestrova::notifications {

namespace {

DateTime localDayAt(const DateTime& now, int daysAhead, int hour) {
    const DateTimeParts p = now.toLocal().parts();
    return DateTime::localFrom(p.year, p.month, p.day + daysAhead, hour, 0);
}

std::string trimmedCopy(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(" \t\r\n\f\v");
    return s.substr(first, last - first + 1);
}

}  // namespace

std::vector<ReminderPreset> reminderPresets(const DateTime& now) {
    const DateTime local = now.toLocal();
    std::vector<ReminderPreset> presets;
    presets.push_back({"In 1 hour", local + std::chrono::hours(1)});
    const DateTime evening = localDayAt(local, 0, 18);
    if (evening.isAfter(local)) {
        presets.push_back({"This evening", evening});
    }
    presets.push_back({"Tomorrow 9am", localDayAt(local, 1, 9)});
    presets.push_back({"Next week", localDayAt(local, 7, 9)});
    return presets;
}

bool presetSelected(const std::optional<DateTime>& reminderAt, const DateTime& presetAt) {
    return reminderAt && std::llabs(reminderAt->epochMicros - presetAt.epochMicros) <= 59'999'999;
}

std::string formatReminderTime(const DateTime& t) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8("EEE, MMM d \u00B7 HH:mm"),
                                 icu::Locale::getDefault(), status);
    if (U_FAILURE(status)) {
        return formatPattern(t.toLocal(), "EEE, MMM d \u00B7 HH:mm");
    }
    // The host's zone now, not ICU's cached default: the zone may change while we run.
    format.adoptTimeZone(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString out;
    format.format(static_cast<UDate>(t.epochMicros / 1000), out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

ReminderPickBounds reminderPickBounds(const DateTime& now) {
    return {now - std::chrono::seconds(31'536'000), now + std::chrono::seconds(94'608'000)};
}

ReminderEditResult savedReminder(const DateTime& reminderAt, const std::string& note) {
    std::string text = trimmedCopy(note);
    return {false, reminderAt.toLocal(),
            text.empty() ? std::nullopt : std::optional<std::string>(std::move(text))};
}

}  // namespace kestrova::notifications
