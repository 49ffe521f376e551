// The application library is opened from this module's initialisation hook. GModule calls the hook
// while it holds its own lock, so the library loads in the lock order every other module load
// follows (GModule's, then the dynamic loader's), and yet through dlopen itself, with flags GModule
// does not offer. Nothing else is here: the engine is asked what to open.
#include <gmodule.h>

// In the engine library, which is in the process before this module is opened.
const char* kestrova_engine_open_requested_library(void);

G_MODULE_EXPORT const gchar* g_module_check_init(GModule* module) {
    (void)module;
    return kestrova_engine_open_requested_library();
}
