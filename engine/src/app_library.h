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
    GModule* module_ = nullptr;
    KestrovaEntryFn entry_ = nullptr;
    KestrovaExitFn exit_ = nullptr;
    std::string error_;
};

}  // namespace kestrova::engine::detail
#pragma GCC visibility pop
