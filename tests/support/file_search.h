// Whether any file under a folder holds some bytes: for checks that removed text is gone from
// every file of a profile (databases, their logs, copies), not only from what a query reads.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kestrova::testing {

// The files under `root` whose bytes contain `needle`.
inline std::vector<std::filesystem::path> filesContaining(const std::filesystem::path& root,
                                                          const std::string& needle) {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) {
            continue;
        }
        std::ifstream in(it->path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        if (bytes.find(needle) != std::string::npos) {
            found.push_back(it->path());
        }
    }
    return found;
}

}  // namespace kestrova::testing
