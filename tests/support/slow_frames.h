// Sanitizer builds draw a frame in more time than a short animation lasts, so a test that must
// catch an animation midway cannot there; the normal build runs it.
#pragma once

namespace kestrova::gtk_test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kFramesOutlastShortAnimations = true;
#else
inline constexpr bool kFramesOutlastShortAnimations = false;
#endif

}  // namespace kestrova::gtk_test
