// On POSIX the shell has expanded every pattern before the program starts:
// a name that still holds * or ? was quoted, or matched nothing, and is
// taken as typed.

#include "platform/name_patterns.h"

std::optional<std::vector<std::string>> RealNamePatterns::names_matching(const std::string& argument) {
  return std::vector<std::string>{argument};
}
