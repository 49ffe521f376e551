// A fresh folder under the system temporary folder, removed with everything in it at the end of
// the test.
#pragma once

#include <glib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kestrova::test_support {

class TempFolder {
  public:
    TempFolder() {
        gchar* made = g_dir_make_tmp("kestrova-test-XXXXXX", nullptr);
        if (made == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        path_ = made;
        g_free(made);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

}  // namespace kestrova::test_support
