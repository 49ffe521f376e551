// The breadcrumb chips above a folder's notes on the desktop list: Home › enclosing folders ›
// the folder. Enclosing chips open their folder, the current one its details; every chip takes
// dropped notes (Home moves them out of their folder).
#pragma once

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/home_screen/logic/folder_crumbs.h"

namespace kestrova::home {

struct CrumbActions {
    std::function<void(std::optional<std::int64_t> riverId)> select;  // none: Home
    std::function<void(std::int64_t riverId)> details;
    std::function<void(std::vector<std::int64_t> ids, std::optional<std::int64_t> riverId)> drop;
};

class CrumbBar : public Gtk::Box {
  public:
    static constexpr const char* kName = "home-folder-crumbs";
    explicit CrumbBar(CrumbActions actions);
    ~CrumbBar() override;

    // Rebuilds the chips; hides the bar when `shown` is false.
    void setCrumbs(const FolderCrumbs& crumbs, bool shown);
    std::size_t chipCount() const { return chips_.size(); }

  private:
    void clear();

    CrumbActions actions_;
    std::vector<std::unique_ptr<Gtk::Widget>> chips_;
};

}  // namespace kestrova::home
