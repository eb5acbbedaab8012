// halt.h - DoorHalt: the door's one-line fatal stop.
#pragma once

#include <string_view>

namespace doorkit {

// Clears the local screen, shows text after a cyan " \376 " marker and ends
// the program with code.
[[noreturn]] void DoorHalt(int code, std::string_view text);
// The same with a second line that says what to do (the path looked in, the
// files or variables that would do).
[[noreturn]] void DoorHalt(int code, std::string_view text, std::string_view hint);

}  // namespace doorkit
