// Loads the application library and finds its entry point.
#pragma once

#include <gmodule.h>

#include <string>

#include "engine/engine_api.h"

// Internal to the engine library: not exported.
#pragma GCC visibility push(hidden)
namespace kestrova::engine::detail {

// Owns one opened library. It is made resident: the application registers GObject types, which
// cannot be unregistered, so its code must stay mapped after it is closed.
//
// The library binds to its own libraries first (RTLD_DEEPBIND): the C++ libraries it brings refer
// to each other for most of their relocations, and looked up through the program's libraries
// first each of those references walked the whole of GTK's before it reached them; that took about
// half of the load. Binding stays global where something must keep interposing: under the
// sanitizers (their allocator) and with LD_PRELOAD set (heaptrack, valgrind and the like).
class AppLibrary {
  public:
    // Opens `path` and looks up the entry point. On failure `error()` says what went wrong and
    // `entryPoint()` is null.
    explicit AppLibrary(const std::string& path);
    ~AppLibrary();
    AppLibrary(const AppLibrary&) = delete;
    AppLibrary& operator=(const AppLibrary&) = delete;

    KestrovaEntryFn entryPoint() const { return entry_; }
    // Null when the library has none.
    KestrovaExitFn exitPoint() const { return exit_; }
    const std::string& error() const { return error_; }

  private:
    // False when deep binding is not to be used here or the opener module is missing.
    bool openDeep(const std::string& path);
    void findEntryPoints(const std::string& path, void* (*find)(void* handle, const char* name),
                         void* handle);

    GModule* module_ = nullptr;
    KestrovaEntryFn entry_ = nullptr;
    KestrovaExitFn exit_ = nullptr;
    std::string error_;
};

}  // namespace kestrova::engine::detail
#pragma GCC visibility pop
