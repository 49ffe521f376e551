// Access to the engine's view for other plug-ins and for libmindcore: the view widget, its
// top-level window and the display scale factor.
#pragma once

#include "engine/plugins/platform_types.h"

#include <functional>

// Declared as the toolkit declares them, so this header needs no toolkit include.
typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace kestrova::platform {

class EngineContext {
  public:
    static constexpr const char* kServiceName = "kestrova.platform.engine_context";

    virtual ~EngineContext() = default;

    // The engine view; null in a headless process.
    virtual GtkWidget* view() const = 0;
    // The top-level window holding the view; null while the view is in none.
    virtual GtkWindow* window() const = 0;
    // Device pixels per logical pixel of the view (1 when unknown).
    virtual int scaleFactor() const = 0;
    virtual Subscription onScaleFactorChanged(std::function<void(int)> listener) = 0;
};

}  // namespace kestrova::platform
