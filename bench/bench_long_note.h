// The long note the long-note benchmarks type into and read: about 100 bytes a block of
// headings, styled paragraphs, list items and tasks (10 000 blocks are about 1 MB, 200 000 about
// 20 MB), as Markdown.
#pragma once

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

}  // namespace kestrova::bench
