#include "features/festive/festive_state.h"

#include <array>
#include <utility>

#include "core/text/case.h"
#include "core/text/whitespace.h"

namespace kestrova::festive {

namespace {

struct EventName {
    std::string_view id;
    std::string_view title;
    std::string_view titleKeyword;  // empty: no title names the event
};

// The calendar's events in its order (the first that matches wins).
constexpr std::array<EventName, 21> kEvents{{
    {"halloween", "Halloween", "halloween"},
    {"christmas", "Christmas", ""},
    {"friday-13th", "Friday the 13th", ""},
    {"bat-day", "Bat Appreciation Day", ""},
    {"cat-day", "International Cat Day", ""},
    {"new-year", "New Year", ""},
    {"groundhog-day", "Groundhog Day", ""},
    {"valentines", "Valentine\u2019s Day", ""},
    {"leap-day", "Leap day", ""},
    {"pi-day", "Pi Day", ""},
    {"st-patricks", "St Patrick\u2019s Day", ""},
    {"april-fools", "April Fools\u2019 Day", ""},
    {"earth-day", "Earth Day", ""},
    {"may-the-fourth", "May the Fourth", ""},
    {"towel-day", "Towel Day", ""},
    {"summer-solstice", "Summer solstice", ""},
    {"moon-landing", "Moon landing", ""},
    {"perseids", "Perseids", ""},
    {"pirate-day", "Talk Like a Pirate Day", ""},
    {"winter-solstice", "Winter solstice", ""},
    {"new-years-eve", "New Year\u2019s Eve", ""},
}};

}  // namespace

bool Festive::isActive(std::string_view event, FestivePhase atLeast) const {
    return eventId && phase && *eventId == event && *phase >= atLeast;
}

std::optional<std::string> festiveEventForTitle(std::string_view title) {
    const std::string key = text::toLower(text::trim(title));
    if (key.empty()) {
        return std::nullopt;
    }
    for (const EventName& e : kEvents) {
        if (!e.titleKeyword.empty() && e.titleKeyword == key) {
            return std::string(e.id);
        }
    }
    return std::nullopt;
}

std::string festiveEventTitle(std::string_view eventId) {
    for (const EventName& e : kEvents) {
        if (e.id == eventId) {
            return std::string(e.title);
        }
    }
    return std::string(eventId);
}

std::string festiveMarkLabel(std::string_view eventId) {
    return festiveEventTitle(eventId) + " note";
}

int FestiveRowMarks::cobwebLevel(std::int64_t thoughtId) const {
    if (!cobwebLevels) {
        return 0;
    }
    const auto it = cobwebLevels->find(thoughtId);
    return it == cobwebLevels->end() ? 0 : it->second;
}

FestiveRowMarks festiveRowMarks(const Festive& festive, std::optional<std::int64_t> cursedThoughtId,
                                std::shared_ptr<const std::map<std::int64_t, int>> cobwebLevels) {
    FestiveRowMarks marks;
    if (!festive.enabled) {
        return marks;
    }
    marks.eventId = festive.eventId;
    if (festive.isActive(kHalloween)) {
        marks.cursedThoughtId = cursedThoughtId;
        marks.cobwebLevels = std::move(cobwebLevels);
    }
    return marks;
}

}  // namespace kestrova::festive
