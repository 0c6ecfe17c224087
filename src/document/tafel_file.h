#pragma once

#include <string>
#include <string_view>

#include "document/tafel_document.h"
#include "host/clock.h"
#include "host/error.h"
#include "host/files.h"

namespace kinfold {

// Reads a whole Tiny Tafel file into doc through PlaceTafelLine, then
// recounts the count line. The document is not cleared first. An empty file
// adds nothing; a file that cannot be read (larger than 1 GiB, or more than
// the memory there is) leaves doc untouched. The header lines that found no
// slot are noted in without_slot when it is given.
Status LoadTafelFile(TafelDocument& doc, std::string_view path,
                     LinesWithoutSlot* without_slot = nullptr);

// The same on text already in memory, which the document keeps; running out
// of memory throws std::bad_alloc and leaves doc untouched.
void LoadTafelText(TafelDocument& doc, std::string text, LinesWithoutSlot* without_slot = nullptr);

// The bytes Save writes: header slots longer than their code, data lines cut
// to 79 characters, and the date line, each ended by CR LF.
std::string FormatTafelFile(const TafelDocument& doc, const CalendarDate& date);
// The same bytes into a sink, never held whole.
void WriteTafelFile(const TafelDocument& doc, const CalendarDate& date, ByteSink& out);

// The bytes a print job sends: the same lines as the file, except that data
// lines are printed in full, and two form feeds at the end.
std::string FormatPrintout(const TafelDocument& doc, const CalendarDate& date);

// "W 05 Mar 1994".
std::string DateLine(const CalendarDate& date);

// Writes the file safely (the old file stays whole on failure) with today's
// date.
Status SaveTafelFile(const TafelDocument& doc, std::string_view path);

}  // namespace kinfold
