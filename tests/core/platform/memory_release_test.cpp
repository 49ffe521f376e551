// Emptying a holder must free its buffer: libstdc++ keeps a string's buffer when an empty string
// is assigned to it, so a long note's form "cleared" that way stayed allocated.
#include "core/platform/memory_release.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrova {
namespace {

struct Forms {
    std::string body;
    std::optional<std::string> json;
};

TEST(FreeValue, EmptiesAndFreesStringsAndStructsOfThem) {
    std::string text(1 << 20, 'x');
    freeValue(text);
    EXPECT_TRUE(text.empty());
    EXPECT_LT(text.capacity(), 64U);

    Forms forms{std::string(1 << 20, 'y'), std::string(1 << 20, 'z')};
    freeValue(forms);
    EXPECT_TRUE(forms.body.empty());
    EXPECT_LT(forms.body.capacity(), 64U);
    EXPECT_FALSE(forms.json.has_value());
}

}  // namespace
}  // namespace kestrova
