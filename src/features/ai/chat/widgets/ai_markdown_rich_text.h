// One paragraph or table cell of a reply, read-only: inline formulas laid out in place (as
// images, so a long reply does not carry a widget per formula), citations
// as numbered note links, markdown styled through the composer's highlighting with its markup
// hidden, and a copy button after every e-mail address. Taps on links go to the view's handler.
#pragma once

#include <gtkmm/textview.h>

#include <deque>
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

// One styled stretch of markdown text: its text, the tag names that style it, and the link it is.
struct AiRichRun {
    std::string text;
    std::vector<Glib::ustring> tags;
    bool link = false;
    bool wiki = false;  // a wiki link (its target a citation key), else a markdown link
    std::string target;
};
// The runs of one stretch without formulas: citations labelled, markup hidden.
std::vector<AiRichRun> aiMarkdownRuns(const std::string& markdown,
                                      const AiCitationNumbers& numbers);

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
    const Link* linkAt(int offset) const;
    // Inline formulas laid out (as images), and those shown as their source.
    int formulaCount() const { return static_cast<int>(formulaAt_.size()); }
    int rawFormulaCount() const { return static_cast<int>(rawFormulaAt_.size()); }
    int emailButtonCount() const { return static_cast<int>(emailButtonAt_.size()); }
    std::size_t paragraphCount() const { return paragraphStarts_.size(); }
    // False while paragraphs wait for their turn: a long reply lands a slice per main-loop turn
    // (its formulas laid out as it goes), so it never holds the window in one long turn.
    bool landed() const { return waiting_.empty(); }
    // A streaming reply: paragraphs from `index` on are replaced by `paragraphs` (the ones
    // before keep their layout).
    void replaceParagraphsFrom(std::size_t index, const std::vector<std::string>& paragraphs,
                               const AiCitationNumbers& numbers);

  protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;
    // Wrapped text fits a narrower width too: a text view's own minimum is the width it is laid
    // out at, so a column that was wider once (the window widened, then narrowed) could never
    // narrow again and would stand cut off at the window's edge.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;

  private:
    bool remeasure();
    void setUp();
    void appendMarkdown(const std::string& markdown, const AiCitationNumbers& numbers);
    void appendText(const std::string& markdown, const AiCitationNumbers& numbers);
    void appendFormula(const std::string& tex, bool display);
    void appendParagraphs(const std::vector<std::string>& paragraphs,
                          const AiCitationNumbers& numbers);
    // Appends waiting paragraphs, one slice's worth; the rest wait for the next turn.
    bool landSlice();
    void addEmailButtons(int fromOffset);
    void insert(const std::string& text, const std::vector<Glib::ustring>& tags);

    AiRichTextStyle style_;
    AiRichTextLinks linkPorts_;
    std::vector<Link> links_;
    // Character offsets of the formulas, raw sources and copy buttons.
    std::vector<int> formulaAt_;
    std::vector<int> rawFormulaAt_;
    std::vector<int> emailButtonAt_;
    std::vector<int> paragraphStarts_;
    Glib::RefPtr<Gtk::TextTag> paragraphEnd_;
    // Paragraphs not in the buffer yet, with the numbers they cite by.
    std::deque<std::string> waiting_;
    AiCitationNumbers waitingNumbers_;
    sigc::connection landing_;
    bool overLink_ = false;
    sigc::connection remeasure_;
    int askedFor_ = -1;
};

}  // namespace kestrova::ai
