// How much of a file this process holds resident through its memory mappings (the database file
// that SQLite maps), read from /proc/self/smaps.
#pragma once

#include <cctype>
#include <cstdint>
#include <fstream>
#include <string>

namespace kestrova::testing {

inline std::int64_t mappedKilobytesOf(const std::string& file) {
    std::ifstream smaps("/proc/self/smaps");
    std::int64_t total = 0;
    bool inFile = false;
    for (std::string line; std::getline(smaps, line);) {
        const bool header = !line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
                            line.find('-') < line.find(' ');
        if (header) {
            inFile = line.ends_with(file);
        } else if (inFile && line.starts_with("Rss:")) {
            total += std::stoll(line.substr(4));
        }
    }
    return total;
}

}  // namespace kestrova::testing
