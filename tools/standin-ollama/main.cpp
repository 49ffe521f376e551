// Serves one small model on a free loopback port until interrupted; prints the address.
#include <csignal>
#include <iostream>
#include <thread>

#include "standin_ollama.h"

namespace {
volatile std::sig_atomic_t gStop = 0;
}

int main() {
    std::signal(SIGINT, [](int) { gStop = 1; });
    std::signal(SIGTERM, [](int) { gStop = 1; });
    kestrova::standin::StandinOllama server;
    server.addModel("qwen3:0.6b", 522653767,
                    {{"details", {{"parameter_size", "751.63M"}, {"quantization_level", "Q4_K_M"}}},
                     {"model_info", {{"qwen3.context_length", 40960}}},
                     {"capabilities", {"completion", "tools", "thinking"}}});
    std::cout << server.baseUrl() << std::endl;
    while (!gStop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return 0;
}
