#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace kinfold {

// Receives each progress text of a run ("Please wait Reading Record 12...").
// May be empty.
using ProgressSink = std::function<void(std::string_view)>;

// Sends "Please wait " + what + " " + n + "..." to the sink, when there is
// one. Runs send one text per record, so it is formatted without allocating.
void SendProgress(const ProgressSink& progress, std::string_view what, std::size_t n);

}  // namespace kinfold
