// The slash menu's rules: the command table, the "/" trigger at the start of a word, filtering
// and ranking by the typed query, the highlight's wrap around and the menu's placement around
// the caret. The view shows the rows and runs the commands.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/document.h"

namespace kestrova::thought_editor {

enum class SlashAction {
    heading,
    wikiLink,
    blockquote,
    codeBlock,
    checkbox,
    divider,
    table,
    image,
    file
};

struct SlashCommand {
    std::string id;
    std::string title;
    std::string description;
    std::vector<std::string> keywords;
    SlashAction action = SlashAction::heading;
    int level = 0;  // headings
};

// h1..h6, wikilink, quote, code, checkbox, divider, table, image, file.
const std::vector<SlashCommand>& slashCommands();

struct SlashTrigger {
    std::string nodeId;
    std::size_t start = 0;  // offset of the "/"
    std::string query;
    friend bool operator==(const SlashTrigger&, const SlashTrigger&) = default;
};

std::optional<SlashTrigger> detectSlashTrigger(const Document& document,
                                               const std::optional<DocumentSelection>& selection);

// The matching commands, "wikilink" first, then by rank (id starts with the query, id contains
// it, a keyword contains it), ties in table order.
std::vector<const SlashCommand*> filterSlashCommands(const std::string& query,
                                                     const std::vector<SlashCommand>& commands);

// (index + delta) modulo count, never negative; 0 without rows.
int wrapSlashIndex(int index, int delta, int count);

struct SlashMenuPlacement {
    bool shown = false;
    bool upward = false;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

struct SlashMenuRoom {
    double screenWidth = 0;
    double screenHeight = 0;
    double topPadding = 0;
    double bottomPadding = 0;
    double bottomInset = 0;
};

SlashMenuPlacement placeSlashMenu(double anchorX, double anchorY, const SlashMenuRoom& room,
                                  int rows);

}  // namespace kestrova::thought_editor
