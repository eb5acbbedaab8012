// art_data.h - the door kit's art, built from doorkit/art/*.art by
// tools/cp437art and embedded at build time: the usage logo and the three
// separator lines, as the ANSI bytes the kit writes.
#pragma once

#include <array>
#include <string_view>

namespace doorkit::art {

// The usage logo: 10 rows, each ended by CR LF, framed by ESC[0m.
extern const std::string_view kUsageLogo;
// The separator lines, each 79 horizontal rules shaded per cell (no CR LF).
extern const std::array<std::string_view, 3> kSeparatorLines;

}  // namespace doorkit::art
