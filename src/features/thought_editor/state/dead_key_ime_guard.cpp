/*
 * Sits between the text input and client_, passing editing values through and filtering delta
 * batches: insertions and replacements whose whole text is kAcuteAccent are dropped, and a
 * composition still open is closed. Without a client, calls do nothing.
 */
#include "features/thought_editor/state/dead_key_ime_guard.h"

namespace kestrova::thought_editor {

std::optional<TextEditingValue> DeadKeyImeGuard::currentEditingValue() const {
    return client_ ? client_->currentEditingValue() : std::nullopt;
}

void DeadKeyImeGuard::updateEditingValue(const TextEditingValue& value) {
    if (client_) {
        client_->updateEditingValue(value);
    }
}

void DeadKeyImeGuard::updateEditingValueWithDeltas(const std::vector<TextEditingDelta>& deltas) {
    if (!client_) {
        return;
    }
    // An empty batch is forwarded as it came, unlike one emptied by the filter below, which is not
    // sent.
    if (deltas.empty()) {
        client_->updateEditingValueWithDeltas(deltas);
        return;
    }
    std::vector<TextEditingDelta> kept;
    bool dropped = false;
    for (const auto& delta : deltas) {
        const bool writesText = delta.kind == TextEditingDelta::Kind::insertion ||
                                delta.kind == TextEditingDelta::Kind::replacement;
        // The whole text must match; an accent within longer text passes.
        if (writesText && delta.text == kAcuteAccent) {
            dropped = true;
            continue;
        }
        kept.push_back(delta);
    }
    if (dropped) {
        // The half-open composition would otherwise commit the accent later.
        if (auto value = client_->currentEditingValue();
            value && value->composingStart >= 0 && value->composingEnd >= 0 &&
            value->composingStart != value->composingEnd) {
            // The composition is closed before the remaining deltas go out, so the client handles
            // them with no composing range set by this value.
            value->composingStart = -1;
            value->composingEnd = -1;
            client_->updateEditingValue(*value);
        }
        if (kept.empty()) {
            return;
        }
    }
    client_->updateEditingValueWithDeltas(kept);
}

}  // namespace kestrova::thought_editor
