#include "app_library.h"

#include <dlfcn.h>

namespace kestrova::engine::detail {

namespace {

std::string lastDlError(const char* fallback) {
    const char* message = dlerror();
    return message != nullptr ? message : fallback;
}

}  // namespace

AppLibrary::AppLibrary(const std::string& path) {
    dlerror();  // clear any stale message
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle_ == nullptr) {
        error_ = "cannot load application library '" + path + "': " + lastDlError("unknown error");
        return;
    }
    void* symbol = dlsym(handle_, kEntryPointSymbol);
    if (symbol == nullptr) {
        error_ = "application library '" + path + "' has no entry point '" + kEntryPointSymbol +
                 "': " + lastDlError("symbol is null");
        return;
    }
    entry_ = reinterpret_cast<KestrovaEntryFn>(symbol);
    exit_ = reinterpret_cast<KestrovaExitFn>(dlsym(handle_, kExitPointSymbol));
}

AppLibrary::~AppLibrary() {
    if (handle_ != nullptr)
        dlclose(handle_);
}

}  // namespace kestrova::engine::detail
