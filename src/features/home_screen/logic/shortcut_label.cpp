/*
 * Builds the label from the modifiers in a fixed order, control, alt, shift, meta, and then the
 * key. Apple symbols are set side by side; the other names are joined with "+".
 */
#include "features/home_screen/logic/shortcut_label.h"

#include <glib.h>

#include <memory>
#include <vector>

namespace kestrova::home {

namespace {

// The key's label in upper case (Unicode-aware); "?" when it has none.
std::string keyLabel(const std::string& key) {
    // Keeps a combination without a key from ending in a bare modifier or "+".
    if (key.empty()) {
        return "?";
    }
    // GLib allocates the upper-case copy, so it has to be released with g_free; -1 tells it that
    // the text ends at the NUL.
    std::unique_ptr<char, decltype(&g_free)> upper(g_utf8_strup(key.c_str(), -1), &g_free);
    return upper ? std::string(upper.get()) : "?";
}

}  // namespace

std::string shortcutLabel(const KeyCombination& c, ShortcutPlatform platform) {
    if (platform == ShortcutPlatform::apple) {
        std::string out;
        if (c.control) {
            out += "⌃";
        }
        if (c.alt) {
            out += "⌥";
        }
        if (c.shift) {
            out += "⇧";
        }
        if (c.meta) {
            out += "⌘";
        }
        return out + keyLabel(c.key);
    }
    std::vector<std::string> parts;
    if (c.control) {
        parts.emplace_back("Ctrl");
    }
    if (c.alt) {
        parts.emplace_back("Alt");
    }
    if (c.shift) {
        parts.emplace_back("Shift");
    }
    if (c.meta) {
        parts.emplace_back("Win");
    }
    parts.push_back(keyLabel(c.key));
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The first part gets no separator, so a key without modifiers stands alone, as in "T".
        out += (i == 0 ? "" : "+") + parts[i];
    }
    return out;
}

}  // namespace kestrova::home
