// The terms dialog: the current documents as links, a tick box, "Not now" and "Accept"; and the
// one flow that shows it and records an acceptance with its source.
#pragma once

#include <gtkmm/checkbutton.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design/widgets/prism_controls.h"
#include "features/cloud_sync/account/legal_acceptance.h"
#include "features/cloud_sync/models/sync_enums.h"

namespace kestrova::cloud_account {

class CloudAccount;

struct LegalLinkOpeners {
    // Opens an address; answers whether something opened it.
    std::function<bool(const std::string&)> openUrl = [](const std::string&) { return false; };
    std::function<void(const std::string& message, bool isError)> toast = [](const std::string&,
                                                                             bool) {};
    // The product site's page of changes to the documents.
    std::string legalUpdatesUrl;
};

class LegalAcceptanceDialog : public Gtk::Dialog {
  public:
    LegalAcceptanceDialog(Gtk::Window* parent, LegalAcceptanceStatus status,
                          LegalLinkOpeners openers);

    void setAgreed(bool agreed);
    void submit();
    bool hintShown() const { return hint_.get_visible(); }
    design::PrismActionButton& acceptButton() { return accept_; }
    const std::vector<std::string>& rowLabels() const { return rowLabels_; }
    void openRow(std::size_t index);

  private:
    void addRow(Gtk::Box& card, const std::string& label, const std::string& subtitle,
                const std::string& url);

    LegalLinkOpeners openers_;
    Gtk::CheckButton agree_;
    design::PrismActionButton accept_{"Accept"};
    Gtk::Label hint_;
    std::vector<std::string> rowLabels_;
    std::vector<std::string> rowUrls_;
};

// Opens a document address, https pages only: "Unable to open that legal document." for one that
// is no URI, "Unable to open <host or that page>." when nothing opened it.
void openLegalDocument(const LegalLinkOpeners& openers, const std::string& url);

void showLegalAcceptanceDialog(
    Gtk::Window* parent, const LegalAcceptanceStatus& status, LegalLinkOpeners openers,
    std::function<void(std::optional<cloud_sync::LegalAcceptancePromptDecision>)> done);

// Shows the dialog; on acceptance records it with `source`. `done` hears whether it was
// recorded. Toasts go through the openers' toast.
void promptAndAcceptLegalDocuments(std::string source, Gtk::Window* parent,
                                   std::shared_ptr<CloudAccount> account,
                                   const LegalAcceptanceStatus& status, LegalLinkOpeners openers,
                                   bool showSuccessToast, std::function<void(bool)> done);

}  // namespace kestrova::cloud_account
