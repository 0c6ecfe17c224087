#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/tafel_document.h"
#include "host/files.h"

namespace kinfold {

// Each subcommand takes the arguments after its name and returns the exit
// status: 0 done, 1 failed (one line on standard error), 2 usage error.
using TafelCommand = int (*)(std::span<const std::string> args);

int TafelSoundex(std::span<const std::string> args);
int TafelNormalize(std::span<const std::string> args);
int TafelGenerate(std::span<const std::string> args);
int TafelPerson(std::span<const std::string> args);
// tafel person --name SURNAME[,GIVEN]: the individuals whose names start so.
int TafelPersonByName(const std::string& name, const std::optional<std::string>& data_set);
int TafelDatasets(std::span<const std::string> args);
int TafelCheck(std::span<const std::string> args);
int TafelTimeline(std::span<const std::string> args);
int TafelMatch(std::span<const std::string> args);
int TafelShare(std::span<const std::string> args);
int TafelWithdraw(std::span<const std::string> args);
int TafelMessages(std::span<const std::string> args);
int TafelWrite(std::span<const std::string> args);
// tafel match MINE.TT --server [URL]: the matches the server finds.
int TafelMatchOnServer(const std::string& mine_path, const std::optional<std::string>& server,
                       int slack, bool tsv);

// Prints "tafel: " + message on standard error and returns 1. Control bytes
// in the message (from a file name, say) are shown escaped.
int TafelFail(std::string_view message);
// Prints "tafel: " + message and the usage text on standard error and returns 2.
int TafelUsageError(std::string_view message);

// Tells on standard error which header lines of the Tiny Tafel at path found
// no slot, when there were any.
void TafelWarnLinesWithoutSlot(std::string_view path, const LinesWithoutSlot& without_slot);

// Prints the lines on standard error, the first after "tafel: " and the rest
// indented by two blanks, as a warning that leaves the exit status alone.
// Control characters (text read from a file) are shown as \xNN, so they
// cannot act on the terminal.
void TafelWarn(const std::vector<std::string>& lines);

// Reads the arguments "IN [-o OUT]" of a command that reads one Tiny Tafel;
// the exit status of the usage error when they are wrong.
std::optional<int> ReadInOutArguments(std::span<const std::string> args, std::string_view command,
                                      std::string& in_path, std::string& out_path);

// Writes bytes to the named file safely, or to standard output when the name
// is empty. Returns the exit status.
int TafelWriteOutput(std::string_view out_path, std::string_view bytes);
// The same for bytes that a writer produces piece by piece.
int TafelWriteOutput(std::string_view out_path, const ByteWriter& write);

}  // namespace kinfold
