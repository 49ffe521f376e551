// Everything needed to declare and use providers: the container, the provider kinds, Ref and
// AsyncValue. Main thread only.
#pragma once

#include "core/state/async_value.h"         // IWYU pragma: export
#include "core/state/future_provider.h"     // IWYU pragma: export
#include "core/state/notifier.h"            // IWYU pragma: export
#include "core/state/provider.h"            // IWYU pragma: export
#include "core/state/provider_container.h"  // IWYU pragma: export
#include "core/state/ref.h"                 // IWYU pragma: export
#include "core/state/stream_provider.h"     // IWYU pragma: export
