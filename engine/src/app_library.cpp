#include "app_library.h"

namespace kestrova::engine::detail {

namespace {

std::string moduleError(const char* fallback) {
    const char* message = g_module_error();
    return message != nullptr ? message : fallback;
}

}  // namespace

// Through GModule rather than dlopen itself: GModule takes its own lock before the loader's, as
// every module GTK and GIO load does, and a library the application brings takes it again from
// its constructor (libsoup's, while the loader's lock is held). Opened on a thread with dlopen,
// that order was reversed against the main thread and the two waited on each other.
AppLibrary::AppLibrary(const std::string& path) {
    module_ = g_module_open(path.c_str(), G_MODULE_BIND_LOCAL);
    if (module_ == nullptr) {
        error_ = "cannot load application library '" + path + "': " + moduleError("unknown error");
        return;
    }
    g_module_make_resident(module_);
    gpointer symbol = nullptr;
    if (!g_module_symbol(module_, kEntryPointSymbol, &symbol) || symbol == nullptr) {
        error_ = "application library '" + path + "' has no entry point '" + kEntryPointSymbol +
                 "': " + moduleError("symbol is null");
        return;
    }
    entry_ = reinterpret_cast<KestrovaEntryFn>(symbol);
    gpointer exit = nullptr;
    if (g_module_symbol(module_, kExitPointSymbol, &exit))
        exit_ = reinterpret_cast<KestrovaExitFn>(exit);
}

AppLibrary::~AppLibrary() {
    if (module_ != nullptr)
        g_module_close(module_);
}

}  // namespace kestrova::engine::detail
