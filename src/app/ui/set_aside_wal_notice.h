// What the user is told when start-up did not apply a write-ahead file found beside the notes
// database because it would have damaged them: that the notes were kept, and where the file went.
#pragma once

#include <gtkmm/window.h>

#include <string>

namespace kestrova::app {

inline constexpr const char* kSetAsideWalTitle = "Your notes were kept as they were";

// The text under the title, naming where the file was moved.
std::string setAsideWalText(const std::string& setAsidePath);

// Shown over `parent` until the user closes it with "OK".
void showSetAsideWalNotice(GtkWindow* parent, const std::string& setAsidePath);

}  // namespace kestrova::app
