// Built into a second stand-in application library. Like libsoup's, its constructor opens a module
// through GModule while the dynamic loader's lock is held. It first waits for the file named by
// KESTROVA_STANDIN_CTOR_GATE, so that a test can have the main thread open one at that moment.
#include <gmodule.h>

namespace {

constexpr int kGateChecks = 1000;
constexpr gulong kGateCheckUs = 5000;

__attribute__((constructor)) void openAModuleWhileLoading() {
    if (const char* gate = g_getenv("KESTROVA_STANDIN_CTOR_GATE")) {
        for (int i = 0; i < kGateChecks && !g_file_test(gate, G_FILE_TEST_EXISTS); ++i)
            g_usleep(kGateCheckUs);
    }
    if (GModule* self = g_module_open(nullptr, G_MODULE_BIND_LAZY))
        g_module_close(self);
}

}  // namespace
