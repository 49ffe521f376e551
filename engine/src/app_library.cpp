#include "app_library.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

namespace kestrova::engine::detail {

namespace {

std::string moduleError(const char* fallback) {
    const char* message = g_module_error();
    return message != nullptr ? message : fallback;
}

constexpr const char* kOpenerName = "libkestrova_library_opener.so";

// What the opener module is to open, handed over on the opening thread.
struct OpenRequest {
    std::string path;
    bool ran = false;
    void* handle = nullptr;
    std::string error;
};

thread_local OpenRequest* t_request = nullptr;

bool deepBindingAllowed() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#else
    const char* preload = std::getenv("LD_PRELOAD");
    return preload == nullptr || *preload == '\0';
#endif
}

// Beside the engine library, as it is in the bundle.
std::string openerPath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&deepBindingAllowed), &info) == 0 ||
        info.dli_fname == nullptr) {
        return {};
    }
    return (std::filesystem::path(info.dli_fname).parent_path() / kOpenerName).string();
}

void* findInModule(void* module, const char* name) {
    gpointer symbol = nullptr;
    if (!g_module_symbol(static_cast<GModule*>(module), name, &symbol))
        return nullptr;
    return symbol;
}

void* findInHandle(void* handle, const char* name) {
    return dlsym(handle, name);
}

}  // namespace

AppLibrary::AppLibrary(const std::string& path) {
    if (openDeep(path))
        return;
    // Through GModule rather than dlopen itself: GModule takes its own lock before the loader's,
    // as every module GTK and GIO load does, and a library the application brings takes it again
    // from its constructor (libsoup's, while the loader's lock is held). Opened on a thread with
    // dlopen, that order was reversed against the main thread and the two waited on each other.
    module_ = g_module_open(path.c_str(), G_MODULE_BIND_LOCAL);
    if (module_ == nullptr) {
        error_ = "cannot load application library '" + path + "': " + moduleError("unknown error");
        return;
    }
    g_module_make_resident(module_);
    findEntryPoints(path, findInModule, module_);
}

// dlopen with RTLD_DEEPBIND, called from the opener module's initialisation so that GModule's
// lock is held around it as around any module GModule opens (see the constructor's note).
bool AppLibrary::openDeep(const std::string& path) {
    if (!deepBindingAllowed())
        return false;
    const std::string opener = openerPath();
    if (opener.empty() || !g_file_test(opener.c_str(), G_FILE_TEST_EXISTS))
        return false;
    OpenRequest request;
    request.path = path;
    t_request = &request;
    GModule* module = g_module_open(opener.c_str(), G_MODULE_BIND_LOCAL);
    t_request = nullptr;
    if (module != nullptr)
        g_module_close(module);
    if (!request.ran)
        return false;  // the opener did not load: open the plain way
    if (request.handle == nullptr) {
        error_ = "cannot load application library '" + path + "': " + request.error;
        return true;
    }
    findEntryPoints(path, findInHandle, request.handle);
    return true;
}

void AppLibrary::findEntryPoints(const std::string& path,
                                 void* (*find)(void* handle, const char* name), void* handle) {
    void* symbol = find(handle, kEntryPointSymbol);
    if (symbol == nullptr) {
        error_ =
            "application library '" + path + "' has no entry point '" + kEntryPointSymbol + "'";
        return;
    }
    entry_ = reinterpret_cast<KestrovaEntryFn>(symbol);
    if (void* exit = find(handle, kExitPointSymbol))
        exit_ = reinterpret_cast<KestrovaExitFn>(exit);
}

AppLibrary::~AppLibrary() {
    if (module_ != nullptr)
        g_module_close(module_);
}

}  // namespace kestrova::engine::detail

// Called by the opener module from inside g_module_open, on the thread that asked for the open.
// The library stays loaded for good (RTLD_NODELETE), as a resident GModule would.
extern "C" KESTROVA_EXPORT const char* kestrova_engine_open_requested_library() {
    using kestrova::engine::detail::t_request;
    if (t_request == nullptr)
        return nullptr;  // opened by someone else: nothing to do
    t_request->ran = true;
    t_request->handle =
        dlopen(t_request->path.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_DEEPBIND | RTLD_NODELETE);
    if (t_request->handle != nullptr)
        return nullptr;
    const char* message = dlerror();
    t_request->error = message != nullptr ? message : "unknown error";
    return t_request->error.c_str();
}
