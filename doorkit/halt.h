// halt.h - DoorHalt: the door's one-line fatal stop.
#pragma once

#include <string_view>

namespace doorkit {

// Clears the local screen, shows text after a cyan " \376 " marker and ends
// the program with code.
[[noreturn]] void DoorHalt(int code, std::string_view text);

}  // namespace doorkit
