// A text field that shows markdown styling while the user types: the raw text stays in the
// buffer (every character keeps its place, so carets and clicks land where they should) and tags
// style it from the markdown spans: markers dim or shrink out of sight away from the caret, bold,
// italic, struck and heading runs, links and wiki links, tasks. A click on a task marker toggles
// it; a click on a link opens web and mail addresses at once and asks before anything else.
#pragma once

#include <gtkmm/textview.h>

#include <functional>
#include <memory>
#include <string>

#include "design/theme/markdown_palette.h"
#include "features/markdown_field/logic/markdown_spans.h"
#include "features/markdown_field/widgets/email_copy_overlay.h"

namespace kestrova::home {

struct MarkdownTextFieldPorts {
    // Opens an address in the desktop's handler.
    std::function<void(const std::string&)> openAddress;
    // Asks before an address that is not web or mail is opened; gives whether to go on.
    std::function<bool(const std::string&)> confirmOpen;
    // Says that a link cannot be opened ("Unable to open link").
    std::function<void(const std::string&)> showMessage;
    // A wiki link was clicked: the note it names.
    std::function<void(const std::string&)> openWikiLink;
};

class MarkdownTextField : public Gtk::TextView {
  public:
    // `hideSyntax`: markers are never revealed (read-only replies).
    explicit MarkdownTextField(MarkdownTextFieldPorts ports = {}, bool hideSyntax = false);
    ~MarkdownTextField() override;

    std::string text() const;
    void setText(const std::string& text);
    // The segments last applied (for tests and tooltips).
    const std::vector<MdSegment>& segments() const { return segments_; }
    // The tag names that cover UTF-16 offset `offset` of the text.
    std::vector<std::string> tagsAt(std::size_t utf16Offset) const;
    // Acts on a click at UTF-16 offset `offset` (a task marker, a link or a wiki link).
    bool activateAt(std::size_t utf16Offset);
    // The colours of every markdown role; the theme's styler until one is given, following the
    // theme as it changes.
    void setStyler(const design::MarkdownTextStyler& styler);
    const design::MarkdownTextStyler& styler() const { return styler_; }
    // Puts a small copy button behind every e-mail address of the plain text (the composers'
    // fields); the buttons float over the text and never enter it.
    void showEmailCopyButtons();
    const EmailCopyOverlay* emailCopyButtons() const { return emailCopy_.get(); }

  private:
    void restyle();
    Gtk::TextIter iterAt(std::size_t utf16Offset);
    const MdSegment* segmentAt(std::size_t utf16Offset) const;

    void applyStyler();

    MarkdownTextFieldPorts ports_;
    design::MarkdownTextStyler styler_;
    bool ownStyler_ = false;
    sigc::connection themeChanged_;
    bool hideSyntax_;
    bool restyling_ = false;
    std::vector<MdSegment> segments_;
    std::string lastText_;
    std::unique_ptr<EmailCopyOverlay> emailCopy_;
};

}  // namespace kestrova::home
