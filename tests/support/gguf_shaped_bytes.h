// Stand-in contents of a model file for tests of downloads and installs: bytes that start as a
// GGUF model file does (magic, version 3, one tensor, one key), so the installer's look at the
// header takes them for a model, followed by any filler. Not loadable: tests that load a model
// use the generator's tiny model.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kestrova::testing {

inline std::string ggufShapedBytes(std::size_t size, const std::function<char(std::size_t)>& fill) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = fill(i);
    }
    std::string head = "GGUF";
    const auto put = [&head](std::uint64_t value, int width) {
        for (int i = 0; i < width; ++i) {
            head.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
        }
    };
    const std::string key = "general.architecture";
    put(3, 4);  // version
    put(1, 8);  // tensors
    put(1, 8);  // keys
    put(key.size(), 8);
    head += key;
    put(8, 4);  // a string value follows
    bytes.replace(0, std::min(head.size(), size), head, 0, std::min(head.size(), size));
    return bytes;
}

}  // namespace kestrova::testing
