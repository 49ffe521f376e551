// A table cell of a reply without formulas or e-mail addresses: a wrapping label whose Pango
// markup carries the cell's markdown styling and links. Tables hold many cells, and a label costs
// far less than a text view; cells with formulas or addresses stay text views.
#pragma once

#include <gtkmm/label.h>

#include <optional>
#include <string>

#include "features/ai/chat/widgets/ai_markdown_rich_text.h"

namespace kestrova::ai {

class AiMarkdownCellLabel : public Gtk::Label {
  public:
    // None when the cell needs a text view (a formula or an e-mail address in it).
    static AiMarkdownCellLabel* make(const std::string& markdown, const AiCitationNumbers& numbers,
                                     const AiRichTextStyle& style, AiRichTextLinks links);

    // The cell's links, in order, as the label's link addresses report them.
    const std::vector<AiRichRun>& links() const { return linkRuns_; }
    // Acts as a tap on link `index`; gives whether there was one.
    bool activateLink(std::size_t index);

  private:
    AiMarkdownCellLabel(const std::vector<AiRichRun>& runs, const AiRichTextStyle& style,
                        AiRichTextLinks links);

    AiRichTextLinks ports_;
    std::vector<AiRichRun> linkRuns_;
};

}  // namespace kestrova::ai
