/*
 * Holds the stateless decisions behind card labels, drag and drop, and date chips. A drag goes
 * from dragPayloadOf through encodeDragPayload to text, and decodeDragPayload turns that text back
 * into a payload on the receiving side. Pinning by drag is decided in two steps: pinZoneFlags
 * places the pointer against a line in the list area, and dropPinAction combines those flags with
 * the card's pinned state once the card is released.
 */
#include "features/todos/logic/todo_board_rules.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/json/json_reader.h"
#include "core/text/whitespace.h"

namespace kestrova::todos {

namespace {

// A field of nothing but whitespace counts as missing: a blank title with the preview " milk "
// gives "milk". The result is empty when neither field has text, and the callers pick their own
// fallback.
std::string firstNonEmpty(const db::Thought& thought) {
    for (const auto* field : {&thought.title, &thought.preview}) {
        if (*field) {
            const std::string text(text::trim(**field));
            if (!text.empty()) {
                return text;
            }
        }
    }
    return {};
}

}  // namespace

std::string cardTitle(const db::Thought& thought) {
    std::string text = firstNonEmpty(thought);
    return text.empty() ? "Untitled" : text;
}

KanbanThoughtDragPayload dragPayloadOf(const db::Thought& thought, bool isDone) {
    KanbanThoughtDragPayload payload;
    payload.thoughtId = thought.id;
    payload.riverId = thought.riverId;
    payload.label = firstNonEmpty(thought);
    if (payload.label.empty()) {
        payload.label = "Thought";
    }
    payload.isPinned = thought.pinnedAt.has_value();
    // Passed in because a card's done state can come from its checklist, which the note's status
    // does not reflect.
    payload.isDone = isDone;
    return payload;
}

std::string encodeDragPayload(const KanbanThoughtDragPayload& payload) {
    nlohmann::json j = {{"kind", "kanban-thought"},
                        {"thoughtId", payload.thoughtId},
                        {"label", payload.label},
                        {"isPinned", payload.isPinned},
                        {"isDone", payload.isDone}};
    // A missing folder is written as an explicit null, which decoding reads back as no folder.
    j["riverId"] = payload.riverId ? nlohmann::json(*payload.riverId) : nlohmann::json(nullptr);
    return j.dump();
}

std::optional<KanbanThoughtDragPayload> decodeDragPayload(const std::string& text) {
    const auto j = readJsonOrDiscarded<nlohmann::json>(text);
    // The order of the tests matters: value() throws on anything but an object, and the const
    // operator[] needs a key that exists.
    if (!j.is_object() || j.value("kind", "") != "kanban-thought" || !j.contains("thoughtId") ||
        !j["thoughtId"].is_number_integer()) {
        return std::nullopt;
    }
    KanbanThoughtDragPayload payload;
    payload.thoughtId = j["thoughtId"].get<std::int64_t>();
    if (j.contains("riverId") && j["riverId"].is_number_integer()) {
        payload.riverId = j["riverId"].get<std::int64_t>();
    }
    if (j.contains("label") && j["label"].is_string()) {
        payload.label = j["label"].get<std::string>();
    }
    payload.isPinned = j.value("isPinned", false);
    payload.isDone = j.value("isDone", false);
    return payload;
}

bool columnAcceptsDrop(const KanbanThoughtDragPayload& payload,
                       std::optional<std::int64_t> columnRiverId) {
    // Two empty ids compare equal, so a card without a folder is refused by the column without
    // one, while folder 5 against no folder is accepted.
    return payload.riverId != columnRiverId;
}

std::string taskDoneToast(const std::string& label) {
    return "Task \"" + label + "\" done";
}

std::string movedToast(const std::string& label, const std::string& folderName) {
    return "Moved \"" + label + "\" to " + folderName;
}

double pinZoneHeight(double columnHeight) {
    // A height of 300 gives 60, raised to 72; 500 gives 100; 1000 gives 200, cut to 150.
    return std::clamp(columnHeight * 0.2, 72.0, 150.0);
}

std::optional<PinZoneFlags> pinZoneFlags(double pointerFromTop, double areaHeight) {
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // heights; the clamp below needs an upper bound that is not under 0.
    if (!(areaHeight > 0)) {
        return std::nullopt;
    }
    // Positions outside the area count as its nearest edge. With a height of 500 the line is at
    // 100: a pointer at 40 sets pinHot, one at 300 sets unpinHot, and one at exactly 100 sets
    // both.
    const double c = std::clamp(pointerFromTop, 0.0, areaHeight);
    const double line = 0.2 * areaHeight;
    return PinZoneFlags{c <= line, c >= line};
}

DropPinAction dropPinAction(bool accepted, bool cardPinned, const PinZoneFlags& flags) {
    // A drop that a column took is a move and never changes the pin as well.
    if (accepted) {
        return DropPinAction::none;
    }
    if (!cardPinned && flags.pinHot) {
        return DropPinAction::pin;
    }
    if (cardPinned && flags.unpinHot) {
        return DropPinAction::unpin;
    }
    return DropPinAction::none;
}

std::string dateChipLabel(DateChip chip, const std::optional<DateTime>& date) {
    const char* name = chip == DateChip::due ? "Due" : (chip == DateChip::start ? "Start" : "End");
    if (!date) {
        return name;
    }
    // Month and day are read after the conversion to local time, since a moment near midnight can
    // fall on another day in another zone.
    const DateTime local = date->toLocal();
    return std::string(name) + " " + std::to_string(local.month()) + "/" +
           std::to_string(local.day());
}

}  // namespace kestrova::todos
