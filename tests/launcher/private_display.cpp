#include "launcher/private_display.h"
#include "support/test_paths.h"

#include <chrono>
#include <fstream>
#include <thread>

namespace kestrova::testing {

PrivateDisplay::PrivateDisplay(const std::filesystem::path& workDir) {
    const auto numberFile = workDir / "xvfb-display";
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen",
                                 "0", "1920x1080x24"},
        std::map<std::string, std::string>{}, numberFile, workDir / "xvfb.log");
    // Xvfb writes the display number once it accepts connections.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && server_->running()) {
        std::ifstream in(numberFile);
        std::string number;
        if (std::getline(in, number) && !number.empty()) {
            name_ = ":" + number;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

PrivateDisplay::~PrivateDisplay() = default;  // the child process is killed and reaped

PretendWindowManager::PretendWindowManager(const std::string& display, const std::string& name,
                                           const std::filesystem::path& workDir, bool slowMaps) {
    const auto output = workDir / "pretend-wm.txt";
    std::vector<std::string> argv = {KESTROVA_PRETEND_WM, name};
    if (slowMaps)
        argv.emplace_back("slow-maps");
    process_ = std::make_unique<ChildProcess>(
        argv,
        // No accessibility bridge: its bus activation can stall past the deadline on a busy
        // machine, and a pretend window manager has nothing to announce.
        std::map<std::string, std::string>{
            {"DISPLAY", display}, {"GDK_BACKEND", "x11"}, {"NO_AT_BRIDGE", "1"}},
        output);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && process_->running()) {
        std::ifstream in(output);
        std::string line;
        if (std::getline(in, line) && line == "ready") {
            ready_ = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace kestrova::testing
