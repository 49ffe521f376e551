// The calculator's named functions, their aliases and constants.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "features/ai/tools/calc_value.h"

namespace kestrova::ai::calc {

// Calls a function by the name as written (aliases and any letter case accepted).
Value applyFunction(std::string_view name, const std::vector<Value>& arguments, Date today);

// True for a lower-case table name, alias or "now": names that are not free for variables.
bool isBuiltinName(std::string_view lowerName);

// pi, e and tau, by lower-case name.
std::optional<Value> constantValue(std::string_view lowerName);

}  // namespace kestrova::ai::calc
