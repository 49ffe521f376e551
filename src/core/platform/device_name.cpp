#include "core/platform/device_name.h"

#include <unistd.h>

#include <array>

namespace kestrova {

std::string localDeviceName() {
    std::array<char, 256> name{};
    if (gethostname(name.data(), name.size() - 1) != 0) {
        return {};
    }
    std::string text(name.data());
    // "localhost" and the like name no computer in particular.
    if (text.empty() || text == "localhost" || text.starts_with("localhost.")) {
        return {};
    }
    return text;
}

}  // namespace kestrova
