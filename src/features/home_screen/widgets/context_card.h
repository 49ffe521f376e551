// The desktop context card beside the editor: how many notes the open note links to ("Linked
// notes") and how many link to it ("Backlinks"), each opening into a short list whose entries
// open in an editor tab. The header minimises the card to a small "Connections" tab. It shows
// nothing while no note is open, for a blank note, and while the note's facts have not loaded.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/state/provider_container.h"
#include "features/home_screen/providers/context_card_data.h"

namespace kestrova::home {

class DesktopContextCard : public Gtk::Box {
  public:
    static constexpr const char* kName = "desktop-context-card";
    DesktopContextCard(ProviderContainer& container, std::function<void(std::int64_t)> onOpen);
    ~DesktopContextCard() override;

    void setThought(std::optional<std::int64_t> thoughtId);
    // A different value than before resets the minimised state to it.
    void setStartsMinimized(bool minimized);
    void toggleMinimized();

    bool minimized() const { return minimized_; }
    // Whether the card shows anything (a non-blank note is open and its facts have loaded).
    bool shown() const { return frame_.get_visible(); }
    Gtk::Button& header() { return header_; }
    Gtk::Button& linkedRow() { return linkedRow_; }
    Gtk::Button& backlinksRow() { return backlinksRow_; }
    // The counts as shown ("–" while loading) and the labels of the listed notes.
    std::string linkedCount() const { return linkedCount_.get_text(); }
    std::string backlinkCount() const { return backlinkCount_.get_text(); }
    std::vector<std::string> listedLabels(bool backlinks) const;
    // Opens the n-th listed note of a list (as a click would).
    void activateListed(bool backlinks, std::size_t n);

  private:
    void subscribe();
    void rebuild();
    void fillList(Gtk::Box& list, const std::vector<notes::ConnectionEntry>& entries);
    void setupRow(Gtk::Button& row, Gtk::Box& content, Gtk::Label& label, Gtk::Label& count,
                  Gtk::Label& chevron, const char* text, const char* iconName);

    ProviderContainer& container_;
    std::function<void(std::int64_t)> onOpen_;
    std::optional<std::int64_t> thoughtId_;
    bool startsMinimized_ = false;
    bool minimized_ = false;
    bool linkedExpanded_ = false;
    bool backlinksExpanded_ = false;
    std::optional<notes::NoteCardFacts> facts_;
    std::optional<std::vector<notes::ConnectionEntry>> linked_;
    std::optional<std::vector<notes::ConnectionEntry>> backlinks_;
    std::vector<ProviderSubscription> subscriptions_;
    ProviderSubscription festive_;  // the festive event a listed note's mark follows

    Gtk::Box frame_{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Button header_;
    Gtk::Box headerBox_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Label title_{"Connections"};
    Gtk::Label unfold_;
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Button linkedRow_, backlinksRow_;
    Gtk::Box linkedContent_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Box backlinksContent_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label linkedLabel_, backlinksLabel_, linkedCount_, backlinkCount_;
    Gtk::Label linkedChevron_, backlinksChevron_;
    Gtk::Box linkedList_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box backlinksList_{Gtk::ORIENTATION_VERTICAL, 0};
};

}  // namespace kestrova::home
