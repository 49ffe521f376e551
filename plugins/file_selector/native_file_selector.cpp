#include "file_selector/native_file_selector.h"

#include "common/gobject_ptr.h"
#include "common/main_loop.h"
#include "file_selector/file_chooser_setup.h"
#include "file_selector/selected_file_loader.h"

namespace kestrova::platform::plugin {

namespace {

const char* orDefault(const std::string& text, const char* fallback) {
    return text.empty() ? fallback : text.c_str();
}

PlatformError busyError() {
    return {"busy", "Another file dialog is already open", 0};
}

std::vector<std::string> acceptedPaths(GtkFileChooser* chooser) {
    std::vector<std::string> paths;
    GSList* files = gtk_file_chooser_get_files(chooser);
    for (GSList* it = files; it; it = it->next) {
        GStringPtr path(g_file_get_path(G_FILE(it->data)));
        if (path)
            paths.emplace_back(path.get());
    }
    g_slist_free_full(files, g_object_unref);
    return paths;
}

void onResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* done = static_cast<NativeFileSelector::DialogDone*>(data);
    if (!*done)
        return;  // answered already
    auto answer = std::exchange(*done, nullptr);
    if (response == GTK_RESPONSE_ACCEPT) {
        answer(acceptedPaths(GTK_FILE_CHOOSER(dialog)));
    } else {
        answer(std::nullopt);
    }
}

}  // namespace

NativeFileSelector::NativeFileSelector(GtkWidget* view, DialogRunner runner)
    : view_(view), runner_(runner ? std::move(runner) : DialogRunner(showNativeDialog)) {
    if (view_)
        g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

NativeFileSelector::~NativeFileSelector() {
    if (view_)
        g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

void NativeFileSelector::showNativeDialog(GtkFileChooserNative* chooser, DialogDone done) {
    auto box = std::make_unique<DialogDone>(std::move(done));
    // The chooser owns the box from here on and frees it when it is finalized.
    g_signal_connect_data(
        chooser, "response", G_CALLBACK(onResponse), box.release(),
        [](gpointer data, GClosure*) {
            std::unique_ptr<DialogDone>(static_cast<DialogDone*>(data));
        },
        GConnectFlags(0));
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

GtkWindow* NativeFileSelector::parentWindow() const {
    if (!view_)
        return nullptr;
    GtkWidget* top = gtk_widget_get_toplevel(view_);
    return gtk_widget_is_toplevel(top) && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

void NativeFileSelector::run(GtkFileChooserAction action, const std::string& title,
                             const std::string& accept,
                             std::function<void(GtkFileChooser*)> configure, DialogDone done,
                             std::function<void(PlatformError)> busy) {
    if (*dialogOpen_)
        return busy(busyError());
    *dialogOpen_ = true;
    GtkFileChooserNative* raw = gtk_file_chooser_native_new(
        title.empty() ? nullptr : title.c_str(), parentWindow(), action, accept.c_str(), "_Cancel");
    std::shared_ptr<GtkFileChooserNative> chooser(raw, g_object_unref);
    configure(GTK_FILE_CHOOSER(raw));
    std::weak_ptr<bool> open = dialogOpen_;
    // The chooser stays alive until the answer has been taken from it.
    runner_(raw, [chooser, open, done = std::move(done)](auto paths) mutable {
        if (auto flag = open.lock())
            *flag = false;
        auto keep = std::move(chooser);
        done(std::move(paths));
    });
}

void NativeFileSelector::openFiles(OpenFileOptions options, FilesCallback callback) {
    const std::string title = options.title;
    const std::string accept = orDefault(options.acceptLabel, "_Open");
    const bool readData = options.readData;
    auto shared = std::make_shared<FilesCallback>(std::move(callback));
    run(
        GTK_FILE_CHOOSER_ACTION_OPEN, title, accept,
        [options = std::move(options)](GtkFileChooser* chooser) {
            configureOpenChooser(chooser, options);
        },
        [shared, readData](std::optional<std::vector<std::string>> paths) {
            if (!paths || paths->empty()) {
                return deliver(*shared, PlatformResult<std::vector<SelectedFile>>(
                                            std::vector<SelectedFile>{}));
            }
            loadSelectedFiles(std::move(*paths), readData, *shared);
        },
        [shared](PlatformError error) {
            deliver(*shared, PlatformResult<std::vector<SelectedFile>>(std::move(error)));
        });
}

namespace {

// Adapts a one-path answer to the path callback.
NativeFileSelector::DialogDone singlePath(std::shared_ptr<FileSelector::PathCallback> callback) {
    return [callback](std::optional<std::vector<std::string>> paths) {
        std::optional<std::string> path;
        if (paths && !paths->empty())
            path = paths->front();
        deliver(*callback, PlatformResult<std::optional<std::string>>(std::move(path)));
    };
}

std::function<void(PlatformError)> pathError(std::shared_ptr<FileSelector::PathCallback> cb) {
    return [cb](PlatformError error) {
        deliver(*cb, PlatformResult<std::optional<std::string>>(std::move(error)));
    };
}

}  // namespace

void NativeFileSelector::saveFile(SaveFileOptions options, PathCallback callback) {
    const std::string title = options.title;
    const std::string accept = orDefault(options.acceptLabel, "_Save");
    auto shared = std::make_shared<PathCallback>(std::move(callback));
    run(
        GTK_FILE_CHOOSER_ACTION_SAVE, title, accept,
        [options = std::move(options)](GtkFileChooser* chooser) {
            configureSaveChooser(chooser, options);
        },
        singlePath(shared), pathError(shared));
}

void NativeFileSelector::pickDirectory(DirectoryOptions options, PathCallback callback) {
    const std::string title = options.title;
    const std::string accept = orDefault(options.acceptLabel, "_Select");
    auto shared = std::make_shared<PathCallback>(std::move(callback));
    run(
        GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, title, accept,
        [options = std::move(options)](GtkFileChooser* chooser) {
            configureDirectoryChooser(chooser, options);
        },
        singlePath(shared), pathError(shared));
}

}  // namespace kestrova::platform::plugin
