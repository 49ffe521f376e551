// DownloadingNotesCard: what the home screen shows instead of its empty list while the first
// cloud download runs: a loader (or a cloud icon when the user must act), the title, the status
// line, the progress line, an optional button and the issue text.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <string>

#include "app/prompts/downloading_notes_card.h"

namespace kestrova::design {
class KestrovaLoader;
}  // namespace kestrova::design

namespace kestrova::app {

class DownloadingNotesCard : public Gtk::Box {
  public:
    // `onDownload` runs for every button label: they all start the same download.
    explicit DownloadingNotesCard(std::function<void()> onDownload);
    ~DownloadingNotesCard() override;

    void update(const DownloadingNotesInput& input);
    const DownloadingNotesContent& content() const { return content_; }
    Gtk::Button& button() { return button_; }

  private:
    std::function<void()> onDownload_;
    DownloadingNotesContent content_;
    std::unique_ptr<design::KestrovaLoader> loader_;
    Gtk::Image icon_;
    std::string shownIconName_;  // what icon_ shows, set only when it changes
    Gtk::Label title_, status_, progress_, issue_;
    Gtk::Button button_;
};

}  // namespace kestrova::app
