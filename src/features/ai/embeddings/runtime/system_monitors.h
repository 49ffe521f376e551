// The two system signals the search model reacts to, from GIO: memory pressure (GMemoryMonitor)
// and the kind of network (GNetworkMonitor: offline, metered or unmetered). Each object owns its
// signal connection and drops it when destroyed. Main thread only.
#pragma once

#include <glib.h>

#include <functional>

#include "features/ai/runtime/services/local_ai_setup_wizard_logic.h"

typedef struct _GMemoryMonitor GMemoryMonitor;
typedef struct _GNetworkMonitor GNetworkMonitor;

namespace kestrova::embeddings {

class MemoryPressureMonitor {
  public:
    explicit MemoryPressureMonitor(std::function<void()> onPressure);
    ~MemoryPressureMonitor();
    MemoryPressureMonitor(const MemoryPressureMonitor&) = delete;
    MemoryPressureMonitor& operator=(const MemoryPressureMonitor&) = delete;

  private:
    static void onWarning(GMemoryMonitor*, int level, gpointer self);
    std::function<void()> onPressure_;
    GMemoryMonitor* monitor_ = nullptr;
    unsigned long handler_ = 0;
};

class NetworkKindMonitor {
  public:
    explicit NetworkKindMonitor(std::function<void()> onChange);
    ~NetworkKindMonitor();
    NetworkKindMonitor(const NetworkKindMonitor&) = delete;
    NetworkKindMonitor& operator=(const NetworkKindMonitor&) = delete;

    ai::NetworkKind current() const;

  private:
    static void onChanged(GNetworkMonitor*, int available, gpointer self);
    std::function<void()> onChange_;
    GNetworkMonitor* monitor_ = nullptr;
    unsigned long handler_ = 0;
};

}  // namespace kestrova::embeddings
