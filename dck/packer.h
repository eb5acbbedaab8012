// packer.h - mk-dck: asks for a directory, a domain and a description and
// packs the directory's files into DOMAIN.dck in the current directory.
#pragma once

#include "dck/console.h"

namespace dck {

// Runs the packer's dialogue. Returns when the program ends normally (exit
// code 0); a failed file operation ends it through platform::ExitProgram with
// the run-time error code after a one-line error report.
void RunPacker(Console& console);

}  // namespace dck
