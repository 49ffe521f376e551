// The file selector over the toolkit's native file chooser (the desktop portal's dialog where one
// runs). Showing the dialog is a replaceable step, so tests can answer for the user.
#pragma once

#include "engine/plugins/file_selector.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::platform::plugin {

class NativeFileSelector final : public FileSelector {
  public:
    // The paths the user accepted, or none when the dialog was cancelled.
    using DialogDone = std::function<void(std::optional<std::vector<std::string>>)>;
    // Shows a configured chooser and calls `done` once the user has answered.
    using DialogRunner = std::function<void(GtkFileChooserNative* chooser, DialogDone done)>;

    // `view` is the engine view whose window becomes the dialog's parent (may be null).
    explicit NativeFileSelector(GtkWidget* view, DialogRunner runner = {});
    ~NativeFileSelector() override;
    NativeFileSelector(const NativeFileSelector&) = delete;
    NativeFileSelector& operator=(const NativeFileSelector&) = delete;

    void openFiles(OpenFileOptions options, FilesCallback callback) override;
    void saveFile(SaveFileOptions options, PathCallback callback) override;
    void pickDirectory(DirectoryOptions options, PathCallback callback) override;

    // Shows the chooser modally over its parent and reports the accepted local paths.
    static void showNativeDialog(GtkFileChooserNative* chooser, DialogDone done);

  private:
    // Creates the chooser, lets `configure` set it up, runs it, and hands the answer to `done`,
    // or answers "busy" through `busy` while another dialog is open.
    void run(GtkFileChooserAction action, const std::string& title, const std::string& accept,
             std::function<void(GtkFileChooser*)> configure, DialogDone done,
             std::function<void(PlatformError)> busy);
    GtkWindow* parentWindow() const;

    GtkWidget* view_;  // weak: cleared when the view is destroyed
    DialogRunner runner_;
    std::shared_ptr<bool> dialogOpen_ = std::make_shared<bool>(false);
};

}  // namespace kestrova::platform::plugin
