// The task board's small rules outside the model: card and drag labels, toast texts, the drag
// payload and its wire form, which column takes a drop, the pin zone's size and hot line, and
// the new-note dialog's date chip texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/time/date_time.h"
#include "db/gen/thoughts.h"

namespace kestrova::todos {

// Title, else preview, else "Untitled" (trimmed).
std::string cardTitle(const db::Thought& thought);

struct KanbanThoughtDragPayload {
    std::int64_t thoughtId = 0;
    std::optional<std::int64_t> riverId;
    std::string label;
    bool isPinned = false;
    bool isDone = false;
    friend bool operator==(const KanbanThoughtDragPayload&,
                           const KanbanThoughtDragPayload&) = default;
};

// Label: title, else preview, trimmed; "Thought" when empty.
KanbanThoughtDragPayload dragPayloadOf(const db::Thought& thought, bool isDone);
// The text carried by a drag (JSON); none for anything that is not a card payload.
std::string encodeDragPayload(const KanbanThoughtDragPayload& payload);
std::optional<KanbanThoughtDragPayload> decodeDragPayload(const std::string& text);

// A column takes a card from another folder; a card never lands back on its own column.
bool columnAcceptsDrop(const KanbanThoughtDragPayload& payload,
                       std::optional<std::int64_t> columnRiverId);

std::string taskDoneToast(const std::string& label);
std::string movedToast(const std::string& label, const std::string& folderName);

// 20 % of the column's height, clamped to 72 .. 150.
double pinZoneHeight(double columnHeight);

struct PinZoneFlags {
    bool pinHot = false;
    bool unpinHot = false;
    friend bool operator==(const PinZoneFlags&, const PinZoneFlags&) = default;
};
// From the pointer's distance below the list area's top and the area's height (both true on the
// line itself); none when the area has no size.
std::optional<PinZoneFlags> pinZoneFlags(double pointerFromTop, double areaHeight);

enum class DropPinAction { none, pin, unpin };
// What a released card does when no column took it.
DropPinAction dropPinAction(bool accepted, bool cardPinned, const PinZoneFlags& flags);

enum class DateChip { due, start, end };
// "Due", or "Due 3/7" with a date (month/day, no leading zeros).
std::string dateChipLabel(DateChip chip, const std::optional<DateTime>& date);

}  // namespace kestrova::todos
