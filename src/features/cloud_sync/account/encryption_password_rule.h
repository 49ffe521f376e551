// The rule for the encryption password: a new one must be long and mixed, an entered one only
// long enough; whether it opens the cloud data is found out by its caller.
#pragma once

#include <optional>
#include <string>

namespace kestrova::cloud_account {

// How many of upper-case, lower-case, digit and any other character occur.
int passwordKindCount(const std::string& password);

// The message that refuses `password`, or none. Lengths count UTF-16 code units.
std::optional<std::string> validateEncryptionPassword(const std::string& password,
                                                      bool isNewPassword);

inline constexpr const char* kEncryptionPasswordRule =
    "Use at least 12 characters and include 3 of: uppercase, lowercase, number, symbol.";

}  // namespace kestrova::cloud_account
