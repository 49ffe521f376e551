/*
 * Turns the ops of a note body into checklist items by walking the inserted text character by
 * character. embeddedTasksOfRows() filters notes and drops cancelled items, embeddedTasksOf()
 * decodes one note's JSON, and parseEmbeddedTaskItems() does the walk. A body that is not readable
 * JSON, or holds no op list, gives an empty list.
 */
#include "notes/logic/embedded_tasks.h"

#include "core/json/json_reader.h"
#include "core/text/whitespace.h"

namespace kestrova::notes {

std::optional<std::vector<EmbeddedTaskItem>> parseEmbeddedTaskItems(const db::Thought& note,
                                                                    const db::Json& decoded) {
    const db::Json* ops = nullptr;
    if (decoded.is_object()) {
        // The const operator[] must not be used with a missing key, so contains() is asked first,
        // here and below.
        if (!decoded.contains("ops")) {
            return std::nullopt;
        }
        ops = &decoded["ops"];
    } else if (decoded.is_array()) {
        ops = &decoded;
    }
    if (ops == nullptr || !ops->is_array()) {
        return std::nullopt;
    }
    std::vector<EmbeddedTaskItem> items;
    // Kept across ops: "Buy " and "milk" in two ops, then a line feed marked "unchecked", give one
    // item "Buy milk".
    std::string line;
    std::int64_t counter = 0;
    for (const db::Json& op : *ops) {
        if (!op.is_object() || !op.contains("insert") || !op["insert"].is_string()) {
            continue;
        }
        std::optional<std::string> state;
        bool cancelled = false;
        if (op.contains("attributes") && op["attributes"].is_object()) {
            const db::Json& attributes = op["attributes"];
            if (attributes.contains("list") && attributes["list"].is_string()) {
                state = attributes["list"].get<std::string>();
            }
            cancelled = attributes.contains("taskCancelled") &&
                        attributes["taskCancelled"].is_boolean() &&
                        attributes["taskCancelled"].get<bool>();
        }
        // Going byte by byte is sound in UTF-8, where a line feed byte never occurs inside a
        // longer character.
        for (const char c : op["insert"].get_ref<const std::string&>()) {
            if (c != '\n') {
                line += c;
                continue;
            }
            // Ordinary lines take no index: a plain line, a checked one and a cancelled unchecked
            // one give items 0 and 1.
            if (state == "checked" || state == "unchecked") {
                items.push_back({note, counter++, std::string(text::jsTrimRight(line)),
                                 state == "checked", cancelled});
            }
            // Cleared after ordinary lines too, or their text would run into the next task. Text
            // after the last line feed gives no item.
            line.clear();
        }
    }
    return items;
}

std::vector<EmbeddedTaskItem> embeddedTasksOf(const db::Thought& note) {
    if (note.bodyFormat != "superdoc" || !note.bodyJson) {
        return {};
    }
    const std::string_view trimmed = text::trim(*note.bodyJson);
    if (trimmed.empty()) {
        return {};
    }
    const db::Json decoded = readJsonOrDiscarded<db::Json>(trimmed);
    if (decoded.is_discarded()) {
        return {};
    }
    return parseEmbeddedTaskItems(note, decoded).value_or(std::vector<EmbeddedTaskItem>{});
}

std::vector<EmbeddedTaskItem> embeddedTasksOfRows(
    const std::vector<db::Thought>& rows, const std::function<bool(const db::Thought&)>& hides) {
    std::vector<EmbeddedTaskItem> out;
    for (const db::Thought& row : rows) {
        // `hides` may be an empty function, which would throw if called, so it is tested first.
        if (row.deleted || row.archived || (hides && hides(row))) {
            continue;
        }
        for (EmbeddedTaskItem& item : embeddedTasksOf(row)) {
            // Filtered after numbering, so when item 1 is cancelled the others keep indexes 0 and
            // 2 and their ids hold.
            if (!item.cancelled) {
                out.push_back(std::move(item));
            }
        }
    }
    return out;
}

}  // namespace kestrova::notes
