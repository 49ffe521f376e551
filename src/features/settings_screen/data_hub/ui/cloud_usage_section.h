// The hub's cloud usage: a single explaining row while signed out, loading, failed or empty;
// with a snapshot the synced item count and one bar each for note data and files against their
// quotas, and the storage-full notice when a quota is reached.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>
#include <optional>
#include <string>

#include "features/cloud_sync/models/sync_usage_snapshot.h"

namespace kestrova::settings_data {

struct UsageView {
    enum class Phase { loading, failed, loaded } phase = Phase::loading;
    std::optional<cloud_sync::SyncUsageSnapshotSummary> snapshot;
};

class CloudUsageSection : public Gtk::Box {
  public:
    CloudUsageSection(std::function<void()> retry,
                      std::function<void(const std::string&, bool)> toast);
    void show(bool signedIn, const UsageView& usage);

    // What is shown: the single row's title, or "CLOUD USAGE" with the panel.
    const std::string& headline() const { return headline_; }
    const std::string& fullNotice() const { return fullNotice_; }
    Gtk::Button* singleRow() { return row_; }

  private:
    void showRow(const std::string& icon, const std::string& title, const std::string& subtitle,
                 bool red, std::function<void()> onPressed);
    void showPanel(const cloud_sync::SyncUsageSnapshotSummary& s);
    void clear();

    std::function<void()> retry_;
    std::function<void(const std::string&, bool)> toast_;
    std::string headline_;
    std::string fullNotice_;
    Gtk::Button* row_ = nullptr;
};

}  // namespace kestrova::settings_data
