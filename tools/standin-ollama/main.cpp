// Serves one small model on a free loopback port until interrupted; prints the address.
#include <csignal>
#include <iostream>
#include <string_view>
#include <thread>

#include "standin_ollama.h"

namespace {
// The handlers write nothing else: volatile sig_atomic_t is a type a signal handler may set while
// the main loop reads it.
volatile std::sig_atomic_t gStop = 0;

constexpr const char* kUsage =
    "usage: standin-ollama\n"
    "Serves one small model (qwen3:0.6b) on a free loopback port until interrupted and prints\n"
    "its address. It takes no options.\n";
}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        const std::string_view arg = argv[1];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        std::cerr << "standin-ollama: unknown option " << arg << "\n" << kUsage;
        return 2;
    }
    // Installed before the server starts, so a signal that comes during start-up still sets the
    // flag and the loop below ends at once.
    std::signal(SIGINT, [](int) { gStop = 1; });
    std::signal(SIGTERM, [](int) { gStop = 1; });
    kestrova::standin::StandinOllama server;
    server.addModel("qwen3:0.6b", 522653767,
                    {{"details", {{"parameter_size", "751.63M"}, {"quantization_level", "Q4_K_M"}}},
                     {"model_info", {{"qwen3.context_length", 40960}}},
                     {"capabilities", {"completion", "tools", "thinking"}}});
    // std::endl flushes, so a program reading this through a pipe gets the address while the
    // server is still running.
    std::cout << server.baseUrl() << std::endl;
    // Polls the flag, so a stop can take about 200 ms to be noticed.
    while (!gStop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return 0;
}
