// Europe/Berlin as the calendar's zone, and entries built from plain fields.
#pragma once

#include <gtest/gtest.h>

#include "features/calendar/models/calendar_models.h"

namespace kestrova::calendar::testing {

// Created on first use and kept until the program ends, so the reference stays valid. The zone
// must be known by that name, as the lookup is dereferenced unchecked.
inline const CalendarZone& berlin() {
    static const CalendarZone zone = *CalendarZone::named("Europe/Berlin");
    return zone;
}

// A day beyond the end of the month carries over, which the loop over a whole year uses.
inline DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return berlin().at(y, mo, d, h, mi, s);
}

// Sets the folder id but never attaches a folder, so riverKey() answers from the id.
inline CalendarCommitmentEntry note(std::int64_t id, std::optional<DateTime> start,
                                    std::optional<DateTime> end,
                                    std::optional<DateTime> due = std::nullopt,
                                    std::optional<std::int64_t> riverId = std::nullopt,
                                    std::string title = "Note") {
    db::Thought t;
    t.id = id;
    t.title = std::move(title);
    t.startDate = start;
    t.endDate = end;
    t.dueDate = due;
    t.riverId = riverId;
    return CalendarCommitmentEntry::ofThought(std::move(t), std::nullopt);
}

}  // namespace kestrova::calendar::testing
