// A stored AI recovery record (a turn, its budget, a task session) that fails a check: the
// record is not resumed and the message names the offending field.
#pragma once

#include <stdexcept>
#include <string>

namespace kestrova::ai {

class AiRecoveryFieldError : public std::runtime_error {
  public:
    explicit AiRecoveryFieldError(const std::string& path)
        : std::runtime_error("Invalid AI recovery field: " + path + "."), path_(path) {}
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace kestrova::ai
