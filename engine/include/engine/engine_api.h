// What the engine hands to the application library: the entry-point signature that libmindcore
// exports, and the handle through which the application reaches the plug-in registry, the
// messenger, its window and arguments, and places its root widget in the engine view.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "engine/method_channel.h"
#include "engine/plugin_registry.h"

// Marks a symbol the engine looks up in a loaded library.
#define KESTROVA_EXPORT __attribute__((visibility("default")))

namespace kestrova::engine {

// Name of the entry point the engine looks up in the application library.
inline constexpr const char* kEntryPointSymbol = "kestrova_entry";
// Optional: called once when the engine view goes (the window closed), before the process exits.
inline constexpr const char* kExitPointSymbol = "kestrova_exit";
// The channel on which the launcher hands the application a later start's arguments (method
// "handle", the arguments after the program name as an array of strings): the running instance
// takes them instead of a second process starting on the same database.
inline constexpr const char* kCommandLineChannel = "app.kestrova/command-line";

// One per engine view, owned by it and valid until the view is destroyed. Use from the main
// thread only.
class EngineHandle {
  public:
    EngineHandle(GtkWidget* view, PluginRegistry& registry, std::vector<std::string> arguments,
                 std::string assetsPath);
    EngineHandle(const EngineHandle&) = delete;
    EngineHandle& operator=(const EngineHandle&) = delete;

    PluginRegistry& registry() const { return *registry_; }
    Messenger& messenger() const { return Messenger::instance(); }
    // The engine view (a GtkWidget of type KestrovaView).
    GtkWidget* view() const { return view_; }
    // The toplevel window that holds the view, or null while it is in none.
    GtkWindow* window() const;
    // Copy of the arguments that followed the program name.
    const std::vector<std::string>& arguments() const { return arguments_; }
    const std::string& assetsPath() const { return assetsPath_; }

    // Shows `widget` as the view's content, replacing any earlier one; the view takes a reference
    // (sinking a floating one). Null clears the content.
    void setRootWidget(GtkWidget* widget);
    GtkWidget* rootWidget() const;

  private:
    GtkWidget* view_;
    PluginRegistry* registry_;
    std::vector<std::string> arguments_;
    std::string assetsPath_;
};

}  // namespace kestrova::engine

extern "C" {
// The application library's entry point. `argv` holds `argc` strings (the launcher's arguments
// after the program name) followed by a null; both stay valid only during the call.
using KestrovaEntryFn = void (*)(kestrova::engine::EngineHandle* engine, int argc,
                                 const char* const* argv);
// Lets the application finish work in flight (queued writes) while everything still exists.
using KestrovaExitFn = void (*)();
}
