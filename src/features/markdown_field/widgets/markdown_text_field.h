// A text field that shows markdown styling while the user types: the raw text stays in the
// buffer (every character keeps its place, so carets and clicks land where they should) and tags
// style it from the markdown spans: markers dim or shrink out of sight away from the caret, bold,
// italic, struck and heading runs, links and wiki links, tasks. A click on a task marker toggles
// it; a click on a link opens web and mail addresses at once and asks before anything else.
#pragma once

#include <gtkmm/popover.h>
#include <gtkmm/textview.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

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

// How the app shows that a chip's address was copied (its copy chip beside the field).
void setLinkCopyFeedback(std::function<void(Gtk::Widget& source, const std::string& message)> show);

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
    // What a long press on a link chip does: a pill above it with the address, which copies the
    // address when clicked. Nothing for a blank address or while a preview shows.
    bool showLinkPreviewAt(std::size_t utf16Offset);
    const Gtk::Popover* linkPreview() const;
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
    std::size_t offsetAt(double x, double y);
    const MdSegment* chipAt(std::size_t utf16Offset) const;
    MdSelection currentSelection();
    // A caret never rests inside a wiki link's collapsed target: it jumps past it the way it
    // moved.
    void keepCaretOutOfTargets();
    void closeLinkPreview();
    // `held`: the press that began on the chip at `utf16Offset` may have revealed it raw.
    bool showLinkPreviewAt(std::size_t utf16Offset, bool held);
    bool openChip(const MdSegment& chip);
    // The chip a press began on (at `start`), also when the caret now shows it raw.
    const MdSegment* pressedChip(std::size_t start);

    MarkdownTextFieldPorts ports_;
    design::MarkdownTextStyler styler_;
    bool ownStyler_ = false;
    sigc::connection themeChanged_;
    bool hideSyntax_;
    bool restyling_ = false;
    std::vector<MdSegment> segments_;
    std::string lastText_;
    std::unique_ptr<EmailCopyOverlay> emailCopy_;
    MdSelection caret_;
    bool movingCaret_ = false;
    sigc::connection holdTimer_;
    std::pair<double, double> heldAt_{};
    std::optional<std::size_t> heldChip_;
    std::optional<MdSegment> heldSegment_;
    std::unique_ptr<Gtk::Popover> preview_;
    bool heldForPreview_ = false;
};

}  // namespace kestrova::home
