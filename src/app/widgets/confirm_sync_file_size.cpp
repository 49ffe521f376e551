#include "app/widgets/confirm_sync_file_size.h"

#include <gtkmm/window.h>

#include "app/widgets/max_width_alert_dialog.h"
#include "utils/sync_file_size_limits.h"

namespace kestrova::app {

Task<bool> confirmSyncFileSize(Gtk::Widget& asking, std::int64_t bytes, bool cloudSyncOn) {
    if (utils::syncFileSizeDecision(bytes, cloudSyncOn) == utils::SyncFileSizeDecision::accept) {
        co_return true;
    }
    // A view that left the screen cannot anchor a dialog; the file is refused quietly.
    if (!asking.get_mapped()) {
        co_return false;
    }
    auto* window = dynamic_cast<Gtk::Window*>(asking.get_toplevel());
    MaxWidthAlertDialog dialog(window, kFileTooLargeTitle);
    dialog.body().setMessage(kFileTooLargeMessage);
    dialog.addAction("OK", Gtk::RESPONSE_OK, true);
    Task<int> shown = dialog.showAndWait();
    co_await std::move(shown);
    co_return false;
}

}  // namespace kestrova::app
