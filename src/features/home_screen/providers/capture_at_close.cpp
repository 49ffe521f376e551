/*
 * Defines the provider, which creates an empty CaptureAtClose for others to fill in.
 */
#include "features/home_screen/providers/capture_at_close.h"

namespace kestrova::home {

const Provider<std::shared_ptr<CaptureAtClose>> captureAtCloseProvider(
    [](Ref&) { return std::make_shared<CaptureAtClose>(); }, {.name = "captureAtCloseProvider"});

}  // namespace kestrova::home
