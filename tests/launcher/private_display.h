// A private X server for tests that change display-wide state (such as the window manager's
// name), so that other tests sharing the suite's display never see it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "launcher/subprocess.h"

namespace kestrova::testing {

class PrivateDisplay {
  public:
    // Starts Xvfb on a free display number; `name()` is empty when it could not start.
    explicit PrivateDisplay(const std::filesystem::path& workDir);
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // ":<n>", for DISPLAY.
    const std::string& name() const { return name_; }

  private:
    std::unique_ptr<ChildProcess> server_;
    std::string name_;
};

// A process that makes `display` report a window manager called `name` for as long as it runs,
// the way a running one does: a check window named `name` that both the root window and itself
// point at. With `slowMaps` it maps each window only a while after it was asked to, as a window
// manager does once it has framed it. `ready()` is false when it could not start.
class PretendWindowManager {
  public:
    PretendWindowManager(const std::string& display, const std::string& name,
                         const std::filesystem::path& workDir, bool slowMaps = false);
    bool ready() const { return ready_; }

  private:
    std::unique_ptr<ChildProcess> process_;
    bool ready_ = false;
};

}  // namespace kestrova::testing
