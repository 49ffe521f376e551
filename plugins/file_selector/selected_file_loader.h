// Reads what the app wants to know of picked files (size, content type and, when asked, the
// bytes) with GIO's asynchronous calls, one file after the other, answering on the main loop.
#pragma once

#include "engine/plugins/file_selector.h"

#include <functional>
#include <string>
#include <vector>

namespace kestrova::platform::plugin {

void loadSelectedFiles(std::vector<std::string> paths, bool readData,
                       FileSelector::FilesCallback callback);

}  // namespace kestrova::platform::plugin
