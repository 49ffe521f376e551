#include "file_selector/selected_file_loader.h"

#include "common/gobject_ptr.h"
#include "common/main_loop.h"

#include <gio/gio.h>

#include <memory>

namespace kestrova::platform::plugin {

namespace {

struct LoadState {
    std::vector<std::string> paths;
    bool readData = false;
    FileSelector::FilesCallback callback;
    std::vector<SelectedFile> files;
    std::size_t index = 0;
};
using LoadStatePtr = std::unique_ptr<LoadState>;

void next(LoadStatePtr state);

void fail(LoadStatePtr state, const std::string& path, GError* error) {
    const std::string reason = error && error->message ? error->message : "unknown error";
    PlatformError failure{"platform", "Could not read \"" + path + "\": " + reason,
                          error ? error->code : 0};
    if (state->callback)
        state->callback(std::move(failure));
}

void contentsLoaded(GObject* source, GAsyncResult* result, gpointer data) {
    LoadStatePtr state(static_cast<LoadState*>(data));
    char* contents = nullptr;
    gsize length = 0;
    GError* raw = nullptr;
    const bool ok =
        g_file_load_contents_finish(G_FILE(source), result, &contents, &length, nullptr, &raw);
    GErrorPtr error(raw);
    GStringPtr owned(contents);
    if (!ok) {
        const std::string path = state->paths[state->index];
        return fail(std::move(state), path, error.get());
    }
    auto& file = state->files.back();
    file.data.emplace(reinterpret_cast<const std::uint8_t*>(contents),
                      reinterpret_cast<const std::uint8_t*>(contents) + length);
    file.size = length;  // what was read, should the file have changed since the query
    state->index++;
    next(std::move(state));
}

void infoQueried(GObject* source, GAsyncResult* result, gpointer data) {
    LoadStatePtr state(static_cast<LoadState*>(data));
    GError* raw = nullptr;
    GObjectPtr<GFileInfo> info(g_file_query_info_finish(G_FILE(source), result, &raw));
    GErrorPtr error(raw);
    const std::string path = state->paths[state->index];
    if (!info)
        return fail(std::move(state), path, error.get());

    SelectedFile file;
    file.path = path;
    GStringPtr base(g_path_get_basename(path.c_str()));
    file.name = base.get();
    file.size = static_cast<std::uint64_t>(g_file_info_get_size(info.get()));
    if (const char* type = g_file_info_get_content_type(info.get())) {
        GStringPtr mime(g_content_type_get_mime_type(type));
        if (mime)
            file.mimeType = mime.get();
    }
    state->files.push_back(std::move(file));
    if (state->readData) {
        g_file_load_contents_async(G_FILE(source), nullptr, contentsLoaded, state.release());
        return;
    }
    state->index++;
    next(std::move(state));
}

void next(LoadStatePtr state) {
    if (state->index >= state->paths.size()) {
        if (state->callback)
            state->callback(std::move(state->files));
        return;
    }
    GObjectPtr<GFile> file(g_file_new_for_path(state->paths[state->index].c_str()));
    g_file_query_info_async(
        file.get(), G_FILE_ATTRIBUTE_STANDARD_SIZE "," G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
        G_FILE_QUERY_INFO_NONE, G_PRIORITY_DEFAULT, nullptr, infoQueried, state.release());
}

}  // namespace

void loadSelectedFiles(std::vector<std::string> paths, bool readData,
                       FileSelector::FilesCallback callback) {
    auto state = std::make_unique<LoadState>();
    state->paths = std::move(paths);
    state->readData = readData;
    state->callback = std::move(callback);
    // Started from the main loop so that GIO answers there too.
    postToMain([raw = state.release()] { next(LoadStatePtr(raw)); });
}

}  // namespace kestrova::platform::plugin
