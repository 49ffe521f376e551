/*
 * Keeps one touch-or-not flag for the process and tells listeners when it flips. Events enter
 * through handleEvent, which drops those that do not decide, updates the flag and then calls the
 * listeners in the order they were added.
 */
#include "design/chrome/pointer_modality.h"

#include <algorithm>

namespace kestrova::design {

PointerModality& PointerModality::instance() {
    static PointerModality modality;
    return modality;
}

int PointerModality::addListener(Listener listener) {
    const int id = nextId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void PointerModality::removeListener(int id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void PointerModality::handleEvent(PointerEventKind kind, PointerDeviceKind device) {
    if (kind != PointerEventKind::down && kind != PointerEventKind::hover) {
        return;
    }
    bool touch = false;
    switch (device) {
        case PointerDeviceKind::touch:
        case PointerDeviceKind::stylus:
        case PointerDeviceKind::invertedStylus:
            touch = true;
            break;
        case PointerDeviceKind::mouse:
        case PointerDeviceKind::trackpad:
            touch = false;
            break;
        case PointerDeviceKind::unknown:
            return;
    }
    // Listeners hear changes only; as the flag starts false, a first mouse event notifies nobody.
    if (touch == isTouch_) {
        return;
    }
    // Stored before the calls, so a listener that reads isTouch() sees the new value.
    isTouch_ = touch;
    // A copy: a listener may remove itself.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners) {
        listener(touch);
    }
}

}  // namespace kestrova::design
