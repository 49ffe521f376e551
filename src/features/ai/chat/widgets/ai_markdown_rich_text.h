// One paragraph or table cell of a reply, read-only: inline formulas laid out in place (as
// images, so a long reply does not carry a widget per formula), citations
// as numbered note links, markdown styled through the composer's highlighting with its markup
// hidden, and a copy button after every e-mail address. Taps on links go to the view's handler.
#pragma once

#include <gtkmm/textview.h>

#include <functional>
#include <string>
#include <vector>

#include "design/color.h"
#include "design/theme/markdown_palette.h"
#include "design/widgets/tex_layout.h"
#include "features/ai/chat/markdown/ai_markdown_citations.h"

namespace kestrova::ai {

struct AiRichTextStyle {
    double size = 15;
    double lineHeight = 1.35;
    bool bold = false;
    design::Argb colour = 0xFF000000;
    design::MarkdownTextStyler styler;
    // Shared by the texts of one reply; none: every formula shapes its own glyphs.
    design::TexGlyphCache* texGlyphs = nullptr;
    // Tags shared by the texts of this style (filled by the first); none: a table of its own.
    Glib::RefPtr<Gtk::TextTagTable> tags;
};

struct AiRichTextLinks {
    // A wiki link's target (a citation key) or a markdown link's address was tapped.
    std::function<void(const std::string& target)> wikiLink;
    std::function<void(const std::string& address)> address;
    std::function<Gtk::Widget*(const std::string& address)> emailCopyButton;
};

class AiMarkdownRichText : public Gtk::TextView {
  public:
    AiMarkdownRichText(const std::string& markdown, const AiCitationNumbers& numbers,
                       const AiRichTextStyle& style, AiRichTextLinks links);
    // Consecutive paragraphs in one view (one selection, one layout), `gap` pixels apart.
    AiMarkdownRichText(const std::vector<std::string>& paragraphs, const AiCitationNumbers& numbers,
                       const AiRichTextStyle& style, AiRichTextLinks links, int gap);

    struct Link {
        int start = 0;  // character offsets in the buffer
        int end = 0;
        bool wiki = false;
        std::string target;
    };
    const std::vector<Link>& links() const { return links_; }
    // The shown text (child anchors as U+FFFC).
    std::string shownText() const;
    // Acts on a tap at a character offset; gives whether a link was there.
    bool activateAt(int offset);
    // Inline formulas laid out (as images), and those shown as their source.
    int formulaCount() const { return formulas_; }
    int rawFormulaCount() const { return rawFormulas_; }
    int emailButtonCount() const { return emailButtons_; }

  private:
    void setUp();
    void appendMarkdown(const std::string& markdown, const AiCitationNumbers& numbers);
    void appendText(const std::string& markdown, const AiCitationNumbers& numbers);
    void appendFormula(const std::string& tex, bool display);
    void addEmailButtons();
    void insert(const std::string& text, const std::vector<Glib::ustring>& tags);

    AiRichTextStyle style_;
    AiRichTextLinks linkPorts_;
    std::vector<Link> links_;
    int formulas_ = 0;
    int rawFormulas_ = 0;
    int emailButtons_ = 0;
};

}  // namespace kestrova::ai
