// Every plug-in registers its service under its interface, in the launcher's order, and the
// services are found by interface; the model runtime says why it is unavailable.
#include "audio_recording/audio_recording_plugin.h"
#include "clipboard/clipboard_plugin.h"
#include "engine/plugins/audio_recording.h"
#include "engine/plugins/clipboard.h"
#include "engine/plugins/engine_context.h"
#include "engine/plugins/file_selector.h"
#include "engine/plugins/model_runtime.h"
#include "engine/plugins/secret_store.h"
#include "engine/plugins/sqlite_library.h"
#include "engine/plugins/url_launcher.h"
#include "engine/plugins/window_integration.h"
#include "engine_context/engine_context_plugin.h"
#include "file_selector/file_selector_plugin.h"
#include "model_runtime/model_runtime_plugin.h"
#include "plugin_test_support.h"
#include "secret_store/secret_store_plugin.h"
#include "sqlite_library/sqlite_library_plugin.h"
#include "url_launcher/url_launcher_plugin.h"
#include "window_integration/window_integration_plugin.h"

namespace kestrova::platform {
namespace {

using engine::PluginRegistrar;
using engine::PluginRegistry;

// Puts the plug-ins into a registry and looks their services up again by interface type, once with
// a view inside a window and once with no view at all. Both runs share one table of names and
// register functions, so they differ only in what the registry was given. The last test registers
// the model runtime alone and follows its refusals, which reach the callbacks through the main
// loop rather than inside the call.
void registerAll(PluginRegistry& registry) {
    // The order of this table is what registeredPlugins() is compared with below, so a new or
    // moved row needs the same change in that expected list.
    const std::pair<const char*, void (*)(PluginRegistrar*)> plugins[] = {
        {"file_selector", kestrova_file_selector_plugin_register},
        {"model_runtime", kestrova_model_runtime_plugin_register},
        {"secret_store", kestrova_secret_store_plugin_register},
        {"window_integration", kestrova_window_integration_plugin_register},
        {"engine_context", kestrova_engine_context_plugin_register},
        {"audio_recording", kestrova_audio_recording_plugin_register},
        {"sqlite_library", kestrova_sqlite_library_plugin_register},
        {"clipboard", kestrova_clipboard_plugin_register},
        {"url_launcher", kestrova_url_launcher_plugin_register},
    };
    for (auto& [name, registerPlugin] : plugins) {
        // The registrar pointer is used within this one statement, so a temporary returned by
        // registrarForPlugin lives until the register function is done.
        registerPlugin(registry.registrarForPlugin(name).get());
    }
}

TEST(PluginRegistration, EveryServiceIsFoundByItsInterfaceInAWindow) {
    KESTROVA_REQUIRE_DISPLAY();
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* view = gtk_event_box_new();
    // The window takes over the view's floating reference, and the context can find the window
    // from the view only once this is done.
    gtk_container_add(GTK_CONTAINER(window), view);
    {
        // The inner scope ends the registry before the window and its view are destroyed, so it
        // never holds a view that is gone.
        PluginRegistry registry(view);
        registerAll(registry);

        EXPECT_EQ(
            registry.registeredPlugins(),
            (std::vector<std::string>{"file_selector", "model_runtime", "secret_store",
                                      "window_integration", "engine_context", "audio_recording",
                                      "sqlite_library", "clipboard", "url_launcher"}));
        EXPECT_NE(registry.find<FileSelector>(), nullptr);
        EXPECT_NE(registry.find<ModelRuntime>(), nullptr);
        EXPECT_NE(registry.find<SecretStore>(), nullptr);
        EXPECT_NE(registry.find<WindowIntegration>(), nullptr);
        EXPECT_NE(registry.find<AudioRecorder>(), nullptr);
        EXPECT_NE(registry.find<SqliteLibrary>(), nullptr);
        EXPECT_NE(registry.find<Clipboard>(), nullptr);
        EXPECT_NE(registry.find<UrlLauncher>(), nullptr);
        auto context = registry.find<EngineContext>();
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(context->view(), view);
        EXPECT_EQ(context->window(), GTK_WINDOW(window));
    }
    gtk_widget_destroy(window);
}

// Needs no display, unlike the test above: without a view the context answers null, null and a
// scale of 1, and registration must not depend on a widget.
TEST(PluginRegistration, ServicesWithoutAViewStillRegister) {
    PluginRegistry registry;  // headless: no engine view
    registerAll(registry);
    auto context = registry.find<EngineContext>();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->view(), nullptr);
    EXPECT_EQ(context->window(), nullptr);
    EXPECT_EQ(context->scaleFactor(), 1);
    auto window = registry.find<WindowIntegration>();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->lifecycleState().has_value());
}

TEST(ModelRuntime, IsUnavailableAndAnswersEveryCallSo) {
    PluginRegistry registry;
    kestrova_model_runtime_plugin_register(registry.registrarForPlugin("model_runtime").get());
    auto runtime = registry.find<ModelRuntime>();
    ASSERT_NE(runtime, nullptr);
    EXPECT_FALSE(runtime->available());
    EXPECT_FALSE(runtime->unavailableReason().empty());

    test::Captured<PlatformStatus> init;
    test::Captured<PlatformResult<nlohmann::json>> call;
    runtime->initialize(init.callback());
    runtime->call("loadModel", {{"path", "/models/x.task"}}, call.callback());
    // Both requests are made before the loop has run once, so an answer here could only have come
    // from inside the call.
    EXPECT_FALSE(init.arrived()) << "answers come from the main loop, not from the call";
    EXPECT_EQ(init.wait().error().code, "unavailable");
    EXPECT_EQ(call.wait().error().code, "unavailable");
    EXPECT_EQ(call.value->error().message, runtime->unavailableReason());
}

}  // namespace
}  // namespace kestrova::platform
