/*
 * Hands every caller the same highlighter, built around a GtkSourceTokenizer on the first call and
 * kept until the process exits; highlight() goes through it too.
 */
#include "features/thought_editor/code/ui/code_highlighting.h"

#include "features/thought_editor/code/ui/gtk_source_tokenizer.h"

namespace kestrova::thought_editor::code {

CodeSyntaxHighlighter& sharedCodeHighlighter() {
    static CodeSyntaxHighlighter highlighter(std::make_unique<GtkSourceTokenizer>());
    return highlighter;
}

std::vector<HighlightSpan> highlight(const std::string& code, const std::string& language) {
    return sharedCodeHighlighter().highlight(code, language);
}

}  // namespace kestrova::thought_editor::code
