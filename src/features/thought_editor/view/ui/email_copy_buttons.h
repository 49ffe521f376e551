// A small copy button right after every e-mail address in the note's text, in an 18 pixel gap.
// Pango puts half of a character's letter spacing on each side of it, so the gap comes from
// the character after the address (36, half of it before that character, where the button
// sits); an address that ends its line needs no gap, the button follows its last character. Code
// blocks get none; the buttons hide while a block is dragged.
#pragma once

#include <gtkmm/texttag.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "features/thought_editor/view/email_copy_gaps.h"
#include "features/thought_editor/view/ui/document_view.h"

namespace kestrova::thought_editor::view {

// Makes the button for one address (the app's copy button); a plain one when not given.
using EmailCopyButtonFactory = std::function<Gtk::Widget*(const std::string& address)>;

class EmailCopyButtons {
  public:
    EmailCopyButtons(DocumentView& view, EmailCopyButtonFactory factory);
    ~EmailCopyButtons();
    EmailCopyButtons(const EmailCopyButtons&) = delete;
    EmailCopyButtons& operator=(const EmailCopyButtons&) = delete;

    // Re-marks the gaps and puts the buttons in them (after a document change or a new width).
    void refresh();
    // The note's text changed: the next refresh looks for addresses again.
    void documentChanged() { scannedStale_ = true; }
    void setHidden(bool hidden);
    struct Placed {
        std::string address;
        Gtk::Widget* widget = nullptr;
        int x = 0;  // buffer coordinates of the gap
        int y = 0;
    };
    const std::vector<Placed>& buttons() const { return placed_; }

  private:
    Gtk::Widget* makeButton(const std::string& address);
    std::set<int> taggedGaps() const;  // buffer offsets of the characters carrying the gap
    void rescan();

    struct Scanned {
        BlockPtr block;
        std::vector<EmailCopyGap> gaps;
    };
    std::vector<Scanned> scanned_;       // the document's blocks in order, as last scanned
    std::vector<std::size_t> withGaps_;  // indexes into scanned_ of blocks with an address
    bool scannedStale_ = true;

    DocumentView& view_;
    EmailCopyButtonFactory factory_;
    Glib::RefPtr<Gtk::TextTag> gap_;  // on the character after the address
    std::vector<Placed> placed_;
    bool hidden_ = false;
};

}  // namespace kestrova::thought_editor::view
