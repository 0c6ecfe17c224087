// Any bytes through the small readers of outside text: KINFOLD.INI, the
// record number box, the PAF date, the fields of a surname line and of the
// header slots, and the file dialog's patterns.
//
// KINFOLD.INI: start-up and tafel (ReadDefaultDataSet), the data set list
// (LoadDataSetList) and the parse behind them name the same default, and
// what "Ok" writes reads back to the same paths and the same default.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/entry_fields.h"
#include "document/soundex.h"
#include "family/person_lookup.h"
#include "forms/file_lists.h"
#include "host/lines.h"
#include "paf/paf_date.h"
#include "paf/paf_reader.h"
#include "settings/data_sets.h"

namespace {

using namespace kinfold;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

// The settings file every run writes, in a folder of this process's own.
const std::string& SettingsPath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/kinfold-fuzz-XXXXXX";
    const char* dir = mkdtemp(pattern);
    Check(dir != nullptr, "a temporary folder");
    static std::string folder = dir;
    std::atexit([] {
      unlink((folder + "/KINFOLD.INI").c_str());
      rmdir(folder.c_str());
    });
    return folder + "/KINFOLD.INI";
  }();
  return path;
}

void CheckSettingsFile(std::string_view text) {
  const std::vector<DataSetListItem> items = ParseDataSetList(text);
  const std::optional<std::string> default_path = DefaultDataSet(items);

  std::ofstream(SettingsPath(), std::ios::binary | std::ios::trunc) << text;
  Check(ReadDefaultDataSet(SettingsPath()) == default_path, "start-up reads the parse's default");
  Result<std::vector<DataSetListItem>> listed = LoadDataSetList(SettingsPath());
  Check(listed.ok() && listed->size() == items.size(), "the list holds the parse's entries");
  Check(DefaultDataSet(*listed) == default_path, "the list reads the parse's default");

  std::optional<std::size_t> selected;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // A path ending in "*" cannot be told from a default mark when written.
    if (!items[i].path.empty() && items[i].path.back() == '*') return;
    if (items[i].is_default && !selected) selected = i;
  }
  const std::vector<DataSetListItem> back = ParseDataSetList(FormatDataSetChoice(items, selected));
  Check(back.size() == items.size(), "a written list reads back whole");
  for (std::size_t i = 0; i < items.size(); ++i) {
    Check(back[i].path == items[i].path, "a written path reads back");
  }
  Check(DefaultDataSet(back) == default_path, "a written default reads back");
}

void CheckRecordNumber(std::string_view text) {
  const Rin rin = RinFromRecordText(text);
  // The box shows the Rin it stands for, which stands for itself.
  Check(RinFromRecordText(std::to_string(rin)) == rin, "a Rin's own text names it");
  Check(RecordNumberValue("  " + std::string(text)) == RecordNumberValue(text),
        "leading blanks do not count");
}

void CheckPafDate(std::string_view bytes) {
  PafDate date{};
  for (std::size_t i = 0; i < date.size() && i < bytes.size(); ++i) {
    date[i] = static_cast<std::uint8_t>(bytes[i]);
  }
  const PafDateFields f = UnpackPafDate(date);
  Check(f.year >= 0 && f.year <= 4095 && f.month >= 0 && f.month <= 31 && f.day >= 0 &&
            f.day <= 31 && f.second_year_difference >= 0 && f.second_year_difference <= 255,
        "date fields in their ranges");
  Check(DecodeBirthYear(date) == f.year, "the birth year is the year field");
  const std::string shown = FormatPafDate(date);
  Check(shown.size() < 40, "a date's text is short");
  Check(date != PafDate{} || shown.empty(), "no date shows nothing");
}

void CheckSurnameLine(std::string_view line) {
  const std::string code = ComputeSoundex(line);
  Check(code.size() == 4 || (line.empty() && code == "000"), "a Soundex code has four places");
  for (std::size_t i = code.size() - 3; i < code.size(); ++i) {
    Check(code[i] >= '0' && code[i] <= '9', "a Soundex code ends in three digits");
  }
  // Lines of the list have the blank after the code. What the dialog makes of
  // one and writes back settles: taken apart again it gives itself.
  if (line.size() < 5 || line[4] != ' ') return;
  const std::string once = ComposeDataLine(FillFromDataLine(line));
  Check(once.size() <= 80, "a composed line is at most 80 characters");
  const std::string twice = ComposeDataLine(FillFromDataLine(once));
  Check(ComposeDataLine(FillFromDataLine(twice)) == twice, "a composed line settles");
}

void CheckHeaderSlot(std::string_view slot) {
  const std::string box = SlotBoxText(slot);
  Check(box.empty() || (box.front() != ' ' && slot.ends_with(box)), "a slot's box text is its end");
  const std::string name = NameBoxText(slot);
  Check(name.empty() || slot.ends_with(name), "the name box text is the slot's end");
  const ModemFields modem = SplitModemLine(slot);
  const std::size_t first = slot.find('/');
  if (first != std::string_view::npos && first >= 2 &&
      slot.find('/', first + 1) != std::string_view::npos) {
    Check(std::string(slot.substr(0, 2)) + modem.speed + "/" + modem.direction + "/" +
                  modem.protocol ==
              slot,
          "the modem fields make up the slot");
  }
  const DiskFields disk = SplitDiskLine(slot);
  Check(disk.format.size() + disk.capacity.size() <= slot.size(),
        "the disk fields lie in the slot");
}

void CheckPattern(std::string_view bytes) {
  const std::size_t split = bytes.find('\0');
  const std::string_view name = bytes.substr(0, split);
  const std::string_view pattern = split == std::string_view::npos ? "" : bytes.substr(split + 1);
  const bool matches = MatchesPattern(name, pattern);
  Check(MatchesPattern(AsciiUpper(name), AsciiUpper(pattern)) == matches,
        "patterns match without regard to case");
  Check(MatchesPattern(name, std::string(pattern) + ";") == matches, "an empty pattern adds none");
  Check(MatchesPattern(name, "*") && MatchesPattern(name, "*.*"), "* and *.* match every name");
  if (!name.empty() && name.find_first_of("*?;. ") == std::string_view::npos) {
    Check(MatchesPattern(name, name), "a plain name matches itself");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckSettingsFile(text);
  CheckRecordNumber(text);
  CheckPafDate(text);
  // The same bytes as one line of a file: up to the first line end.
  const std::string_view line = text.substr(0, text.find_first_of("\r\n"));
  CheckSurnameLine(line);
  CheckHeaderSlot(line);
  CheckPattern(text);
  return 0;
}
