#pragma once

#include <string_view>

#include "document/tafel_document.h"
#include "host/error.h"

namespace kinfold {

inline constexpr std::string_view kHeaderFileName = "Tafel.Hdr";

// Writes the 20 slot texts, each ended by CR LF.
Status SaveHeaderFile(const TafelDocument& doc, std::string_view path = kHeaderFileName);

// Places the file's lines into the slots by position, whatever their codes;
// a file of fewer than 20 lines fills the slots it has lines for and leaves
// the others as they were; lines after the twentieth are ignored. Then the
// count line is recounted.
Status LoadHeaderFile(TafelDocument& doc, std::string_view path = kHeaderFileName);

// The same on text already in memory.
void LoadHeaderText(TafelDocument& doc, std::string_view text);

}  // namespace kinfold
