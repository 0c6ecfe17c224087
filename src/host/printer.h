#pragma once

#include <string>
#include <string_view>

#include "host/error.h"

namespace kinfold {

// Sends one print job to a parallel port, "LPT1", "LPT2" or "LPT3".
//
// Each port goes to the host's print spooler: `lp` (started without a shell,
// the job on its standard input) with its default printer. The environment
// variable KINFOLD_LPT1, KINFOLD_LPT2 or KINFOLD_LPT3 points a port elsewhere:
// a value beginning with "/" is a device or a file, to which the job is
// appended; any other value names a printer of the spooler.
Status PrintJob(std::string_view port, std::string_view bytes);

}  // namespace kinfold
