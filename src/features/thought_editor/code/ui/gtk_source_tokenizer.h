// The code tokeniser over GtkSourceView 4's language definitions. GtkSourceView colours a
// buffer through tags without names, so the tokeniser loads a private style scheme in which
// every style it knows has a colour of its own, and reads each tag's colour back as a class.
#pragma once

#include <memory>

#include "features/thought_editor/code/logic/code_highlighter.h"

namespace kestrova::thought_editor::code {

class GtkSourceTokenizer final : public CodeTokenizer {
  public:
    GtkSourceTokenizer();
    ~GtkSourceTokenizer() override;
    GtkSourceTokenizer(const GtkSourceTokenizer&) = delete;
    GtkSourceTokenizer& operator=(const GtkSourceTokenizer&) = delete;

    std::optional<std::vector<HighlightSpan>> tokenize(std::string_view code,
                                                       std::string_view language) override;

    // GtkSourceView's id of a listed language ("cpp" -> "cpp", "bash" -> "sh"), or none.
    static std::optional<std::string_view> sourceLanguageId(std::string_view language);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kestrova::thought_editor::code
