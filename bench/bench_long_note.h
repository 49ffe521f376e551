// The long notes the long-note benchmarks type into and read, as Markdown: about 100 bytes a block
// of headings, styled paragraphs, list items and tasks (10 000 blocks are about 1 MB, 200 000
// about 20 MB); and a task list of 20 MB, 22 560 check boxes of long task lines, one in ten
// ticked.
#pragma once

#include <cstddef>
#include <string>

namespace kestrova::bench {

inline std::string longNoteMarkdown(int blocks) {
    std::string text = "Long note\n";
    const std::string words = "a longer run of ordinary words that fills most of one wrapped line ";
    for (int i = 0; i < blocks; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 10) {
            case 0:
                text += "## Section " + n + "\n";
                break;
            case 5:
            case 6:
                text += "- item with " + words + n + "\n";
                break;
            case 7:
                text += "- [ ] task with " + words + n + "\n";
                break;
            default:
                text += "Some **bold**, *italic* and " + words + n + "\n";
        }
    }
    return text;
}

// The long task list: `tasks` check boxes in about `bytes` of Markdown.
inline std::string longTaskListMarkdown(int tasks = 22560, std::size_t bytes = 20u << 20) {
    std::string text = "Task list\n";
    text.reserve(bytes + 1024);
    const std::string words = "a task whose line runs long with ordinary words to do ";
    const std::size_t perTask = bytes / static_cast<std::size_t>(tasks);
    for (int i = 0; i < tasks; ++i) {
        std::string line = (i % 10 == 3 ? "- [x] " : "- [ ] ") + std::to_string(i) + " ";
        while (line.size() + words.size() < perTask) {
            line += words;
        }
        text += line + "\n";
    }
    return text;
}

}  // namespace kestrova::bench
