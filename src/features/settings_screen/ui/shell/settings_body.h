// The settings body, the same in the drawer and on the full page: the quick actions, the
// account, preferences, data and help groups and the version footer, with the festive bat over
// its top. Rows appear and disappear as the preferences and the account change.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/state/provider_subscription.h"
#include "features/settings_screen/ui/shell/settings_host.h"

namespace kestrova::settings {

class SettingsListRow;

class SettingsBody : public Gtk::Overlay {
  public:
    explicit SettingsBody(std::shared_ptr<SettingsHost> host);
    ~SettingsBody() override;

    // The row titled `title` of the current content; null when it is not shown.
    SettingsListRow* row(const std::string& title) const;
    // The quick action labelled `label`; null when it is not shown.
    Gtk::Widget* quickAction(const std::string& label) const;
    // Rebuilds from the watched values (also what a change of them does).
    void rebuild();
    void scheduleRebuild();

  private:
    enum class State { loading, failed, ready };
    void showState(State state);
    void addQuickActions(Gtk::Box& column);
    void addGroups(Gtk::Box& column);
    void openPage(const PageFactory& factory, const char* placeholderName);
    bool syncRunning() const;
    // The "Sync now" row as the sync is now: its spinner, whether it takes a tap, its subtitle.
    void updateSyncRow();
    std::function<void()> syncNowAction();

    std::shared_ptr<SettingsHost> host_;
    Gtk::ScrolledWindow scroller_;
    Gtk::Box holder_{Gtk::ORIENTATION_VERTICAL, 0};
    std::unique_ptr<Gtk::Widget> bat_;
    std::vector<SettingsListRow*> rows_;
    SettingsListRow* syncRow_ = nullptr;  // "Sync now", while shown
    bool syncRowRunning_ = false;         // whether that row shows a sync running
    Gtk::Label* filesCount_ = nullptr;    // the "Files" action's count, while shown
    std::vector<std::pair<std::string, Gtk::Widget*>> actions_;
    std::vector<ProviderSubscription> subscriptions_;
    bool syncBusy_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    int mediaFiles_ = 0;  // from the host's watch, while one is set
    std::shared_ptr<void> mediaWatch_;
    sigc::connection pending_;
    guint pendingFrame_ = 0;  // the frame's callback that rebuilds, while one is asked for
};

}  // namespace kestrova::settings
