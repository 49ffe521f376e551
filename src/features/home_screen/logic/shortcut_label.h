// The text of a key combination in tooltips, hints and menus: "Ctrl+Shift+T" on Linux and
// Windows, "⇧⌘T" on Apple platforms.
#pragma once

#include <string>
#include <string_view>

namespace kestrova::home {

struct KeyCombination {
    std::string key;  // the key's label as the toolkit names it ("n", "Escape", "space")
    bool control = false;
    bool alt = false;
    bool shift = false;
    bool meta = false;
};

enum class ShortcutPlatform { apple, other };

std::string shortcutLabel(const KeyCombination& combination,
                          ShortcutPlatform platform = ShortcutPlatform::other);

}  // namespace kestrova::home
