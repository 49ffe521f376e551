// "Export Notes": the export card with its three options and "Download My Notes", which runs
// the export behind a modal "Preparing your notes..." card and reports how it ended.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <string>

#include "core/async/task.h"
#include "core/state/provider_subscription.h"
#include "features/settings_screen/data_hub/services/notes_export_service.h"
#include "features/settings_screen/data_hub/ui/hub_widgets.h"

namespace kestrova::settings_data {

struct ExportScreenPorts {
    std::function<Task<std::size_t>(ExportOptions)> exportNotes;
    std::function<sensitive::SensitiveAccess()> sensitiveAccess;
    std::function<Task<bool>(std::string reason)> confirmSensitivePin;
    std::function<void(const std::string& message, bool isError)> toast;
    // Calls `changed` whenever sensitive notes are shown or hidden; unset: the card keeps the
    // access it was opened with.
    std::function<ProviderSubscription(std::function<void()> changed)> watchSensitiveAccess;
};

class ExportNotesScreen : public HubPage {
  public:
    ExportNotesScreen(ExportScreenPorts ports, std::function<void()> onBack);
    ~ExportNotesScreen() override;

    Gtk::Button& downloadButton() { return download_; }
    Gtk::CheckButton& includeMetadata() { return metadata_; }
    Gtk::CheckButton& includeNameIds() { return nameIds_; }
    Gtk::CheckButton& includeSensitive() { return sensitive_; }
    bool sensitiveOptionShown() const { return sensitive_.is_visible(); }
    bool running() const { return running_; }

  private:
    Task<void> runExport();
    Task<void> setIncludeSensitive(bool on);
    void followSensitiveAccess();

    ExportScreenPorts ports_;
    Gtk::CheckButton metadata_{"Include metadata"};
    Gtk::CheckButton nameIds_{"Include name IDs"};
    Gtk::CheckButton sensitive_{"Include sensitive notes"};
    Gtk::Label hiddenNote_;
    Gtk::Box* sensitiveRow_ = nullptr;  // owned by the card
    ProviderSubscription accessWatch_;
    Gtk::Button download_;
    bool includeSensitive_ = false;
    bool settingSensitive_ = false;
    bool running_ = false;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace kestrova::settings_data
