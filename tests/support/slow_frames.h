// Sanitizer builds run many times slower: they draw a frame in more time than a short animation
// lasts, so a test that must catch an animation midway cannot there (the normal build runs it),
// and a test that waits for a long piece of work scales its bound by `kSanitizerBuild`.
#pragma once

namespace kestrova::gtk_test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizerBuild = true;
#else
inline constexpr bool kSanitizerBuild = false;
#endif
inline constexpr bool kFramesOutlastShortAnimations = kSanitizerBuild;

}  // namespace kestrova::gtk_test
