// Sanitizer builds run many times slower: a test that waits for a long piece of work scales its
// bound by `kSanitizerBuild`. A test that must catch an animation midway holds the manual motion
// clock (design/motion/motion_clock.h) instead, so the animation waits for it however slow the
// frames are.
#pragma once

namespace kestrova::gtk_test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizerBuild = true;
#else
inline constexpr bool kSanitizerBuild = false;
#endif

}  // namespace kestrova::gtk_test
