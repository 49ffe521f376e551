// The name this computer goes by on its network (its host name), as the user would recognise it
// in a note another of their computers made; empty when the system gives none.
#pragma once

#include <string>

namespace kestrova {

std::string localDeviceName();

}  // namespace kestrova
