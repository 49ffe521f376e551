// The "Legal" settings page: the product's web documents (opened in the desktop's browser), the
// AI model and Apache 2.0 notices that ship with the app (shown in the app, in a monospace
// face), and the open-source licences of the libraries the app is built from.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "features/settings_screen/services/external_link.h"
#include "features/settings_screen/ui/shell/settings_host.h"
#include "features/settings_screen/ui/shell/settings_page_frame.h"

namespace kestrova::settings {

class SettingsListRow;

// The shipped texts, read once per process and kept (a second opening reads nothing).
class LegalTextCache {
  public:
    explicit LegalTextCache(std::filesystem::path assets) : assets_(std::move(assets)) {}
    // The text of `relativePath` under the assets folder; none when it cannot be read.
    std::optional<std::string> load(const std::string& relativePath);
    int reads() const { return reads_; }

  private:
    std::filesystem::path assets_;
    std::map<std::string, std::string> texts_;
    int reads_ = 0;
};

class LegalInformationScreen : public SettingsPageFrame {
  public:
    static constexpr const char* kName = "LegalInformationScreen";
    LegalInformationScreen(std::shared_ptr<SettingsHost> host,
                           std::shared_ptr<LegalTextCache> texts, UrlOpener opener,
                           std::function<void()> goToSettings);

    SettingsListRow* row(const std::string& label) const;

  private:
    std::shared_ptr<SettingsHost> host_;
    std::shared_ptr<LegalTextCache> texts_;
    UrlOpener opener_;
    std::vector<SettingsListRow*> rows_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// One shipped notice on a page of its own: the whole text, selectable, in monospace.
class BundledLegalDocumentScreen : public SettingsPageFrame {
  public:
    BundledLegalDocumentScreen(const std::string& title, const std::string& assetPath,
                               LegalTextCache& texts, std::function<void()> goToSettings);
    bool loaded() const { return loaded_; }

  private:
    bool loaded_ = false;
};

}  // namespace kestrova::settings
