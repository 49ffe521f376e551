/*
 * Judges a password by its length and its mix of character kinds, with the mix required only for
 * new passwords.
 */
#include "features/cloud_sync/account/encryption_password_rule.h"

#include "core/text/utf.h"

namespace kestrova::cloud_account {

int passwordKindCount(const std::string& password) {
    bool upper = false;
    bool lowerCase = false;
    bool digit = false;
    bool other = false;
    for (const char ch : password) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 'A' && c <= 'Z') {
            upper = true;
        } else if (c >= 'a' && c <= 'z') {
            lowerCase = true;
        } else if (c >= '0' && c <= '9') {
            digit = true;
        } else {
            // Both UTF-8 bytes of "é" land here yet count as one kind.
            other = true;  // any byte of a non-ASCII character, spaces, punctuation
        }
    }
    return int(upper) + int(lowerCase) + int(digit) + int(other);
}

std::optional<std::string> validateEncryptionPassword(const std::string& password,
                                                      bool isNewPassword) {
    if (password.empty()) {
        return "Password cannot be empty.";
    }
    const std::size_t length = text::utf16Length(password);
    if (isNewPassword) {
        // "abcdefghijk1" has 12 units but two kinds and is refused; "Abcdefghijk1" has three and
        // passes.
        if (length < 12 || passwordKindCount(password) < 3) {
            return std::string(kEncryptionPasswordRule);
        }
        return std::nullopt;
    }
    // An entered password is not tested for its mix, so eight lowercase letters pass.
    if (length < 8) {
        return "Password must be at least 8 characters.";
    }
    return std::nullopt;
}

}  // namespace kestrova::cloud_account
