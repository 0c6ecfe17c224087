// The family database subcommands of tafel: generate, person and datasets.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/tafel_commands.h"
#include "document/soundex.h"
#include "document/tafel_document.h"
#include "document/tafel_file.h"
#include "family/name_index.h"
#include "family/person_lookup.h"
#include "generate/family_source.h"
#include "generate/generation.h"
#include "host/drives.h"
#include "host/files.h"
#include "host/lines.h"
#include "settings/data_sets.h"

namespace kinfold {
namespace {

// A start number on the command line: decimal digits, up to 65535 for a PAF
// DataSet (a Rin) and up to 4294967295 for a GEDCOM file.
std::optional<std::uint32_t> ParseStart(const std::string& text, bool gedcom) {
  // The value is compared in 64 bits before it is narrowed, so 4294967296 is refused instead of
  // wrapping to 0. With gedcom false the limit is lower: 65535 passes and 65536 does not.
  const std::optional<std::uint64_t> value = DigitsValue(text, 10);
  if (!value || *value > (gedcom ? std::uint64_t{0xFFFFFFFF} : std::uint64_t{65535})) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(*value);
}

// The DataSet given, or the default of KINFOLD.INI in the current directory.
std::optional<std::string> DataSetOrDefault(const std::optional<std::string>& given) {
  // A DataSet that was given is used as it stands, and KINFOLD.INI is then not read at all.
  if (given) return *given;
  std::string problem;
  std::optional<std::string> found = ReadDefaultDataSet(kSettingsFileName, &problem);
  // A problem with the settings file is only a warning. Whatever was found is still returned, and
  // when that is nothing the caller decides when to report it through NoDataSet.
  if (!problem.empty()) TafelWarn({problem});
  return found;
}

int NoDataSet() {
  return TafelFail(
      "no default DataSet known: give --dataset DIR (or FILE.ged) or choose one in KINFOLD.INI");
}

// The person lookup's reader of a DataSet, or the exit status of a failure
// already told.
struct PersonReader {
  // Null exactly when status is nonzero. Callers test db and return status as it is, since the
  // message has already been printed.
  std::unique_ptr<FamilyDatabase> db;
  int status = 0;
};

PersonReader OpenPersonReaderOf(const std::optional<std::string>& data_set) {
  const std::optional<std::string> dir = DataSetOrDefault(data_set);
  if (!dir) return {nullptr, NoDataSet()};
  // As the dialog does, a DataSet without INDIV2.DAT shows blank fields; the
  // command says so instead.
  Result<std::unique_ptr<FamilyDatabase>> reader = OpenPersonReader(*dir);
  if (!reader) return {nullptr, TafelFail(reader.error().Describe())};
  // A successful Result can still hold a null pointer, so this is a test of its own. It has to
  // follow the one above, because the pointer may be read only once the Result is known to hold
  // one.
  if (!*reader) {
    return {nullptr, TafelFail("cannot read " + JoinPath(*dir, kIndividualFileName) +
                               ": No such file or directory")};
  }
  return {std::move(*reader), 0};
}

}  // namespace

int TafelGenerate(std::span<const std::string> args) {
  using Mode = GenerationKind;
  // Stays empty until a mode word is seen. Once it is set, a second mode word falls through to the
  // unexpected argument error.
  std::optional<Mode> mode;
  std::string start_text;
  std::optional<std::string> data_set;
  std::string into, out_path, not_added_path;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the next argument as an option's value and moves the loop's i past it, so the loop
    // does not see it again. It returns false when the option is the last argument. The value is
    // taken whatever it looks like: "-o --into" names an output file "--into".
    auto value = [&](std::string& into_value) {
      if (i + 1 >= args.size()) return false;
      into_value = args[++i];
      return true;
    };
    if (arg == "--dataset") {
      std::string dir;
      if (!value(dir)) return TafelUsageError("--dataset needs a directory or a GEDCOM file");
      data_set = dir;
    } else if (arg == "--into") {
      if (!value(into)) return TafelUsageError("--into needs a Tiny Tafel file");
    } else if (arg == "-o") {
      if (!value(out_path)) return TafelUsageError("-o needs a file name");
    } else if (arg == "--not-added") {
      if (!value(not_added_path)) return TafelUsageError("--not-added needs a file name");
    } else if (!mode && arg == "complete") {
      mode = Mode::kComplete;
    } else if (!mode && (arg == "ancestors" || arg == "descendants")) {
      if (i + 1 >= args.size()) return TafelUsageError(arg + " needs a record number");
      // The number is kept as text for now, because its upper limit depends on the kind of
      // DataSet, and --dataset may come later on the command line.
      start_text = args[++i];
      mode = arg == "ancestors" ? Mode::kAncestors : Mode::kDescendants;
    } else {
      return TafelUsageError("unexpected argument '" + arg + "'");
    }
  }
  if (!mode) return TafelUsageError("generate needs complete, ancestors RIN or descendants RIN");
  // Looked up before the start number is checked, since the kind of DataSet sets the number's
  // range. A missing DataSet is reported only after that check, so a malformed number is a usage
  // error (2) even when no DataSet is known.
  const std::optional<std::string> dir = DataSetOrDefault(data_set);
  std::uint32_t start = 0;
  if (*mode != Mode::kComplete) {
    // Without a DataSet the narrower PAF range applies: "ancestors 70000" is then refused as a
    // record number before NoDataSet is reached.
    const bool gedcom = dir && IsGedcomDataSet(*dir);
    std::optional<std::uint32_t> number = ParseStart(start_text, gedcom);
    if (!number) {
      return TafelUsageError(std::string("not a record number ") +
                             (gedcom ? "0-4294967295" : "0-65535") + ": '" + start_text + "'");
    }
    start = *number;
  }
  if (!dir) return NoDataSet();

  TafelDocument doc;
  // With --into the generated lines join those of an existing tafel; without it doc stays as
  // constructed. A tafel that cannot be loaded ends the command before any generation.
  if (!into.empty()) {
    LinesWithoutSlot without_slot;
    if (Status loaded = LoadTafelFile(doc, into, &without_slot); !loaded) {
      return TafelFail(loaded.error().Describe());
    }
    TafelWarnLinesWithoutSlot(into, without_slot);
  }
  // tafel keeps no work files, so it touches no file of that name that the
  // user has and runs in a folder it may not write. It holds no unsaved work,
  // so it may map a GEDCOM file.
  const WorkFiles no_work_files{.directory = "", .kept = false, .map_data_set = true};
  const Status run = Generate(*mode, *dir, start, doc, {}, no_work_files);
  // A failed run returns before either output is written, so existing files at both output paths
  // keep their content.
  if (!run) return TafelFail(run.error().Describe());
  // Has to come after Generate, which changes the surname lines, and before FormatTafelFile, so
  // that the count written agrees with the lines.
  UpdateCountLine(doc);

  if (!not_added_path.empty()) {
    std::string entries;
    // Each entry ends in CR LF. With no entries the string stays empty and the file is still
    // replaced, so a list from an earlier run does not linger.
    for (std::string_view entry : doc.NotAddedEntries()) entries.append(entry).append("\r\n");
    // This list is written before the tafel. If it fails, the tafel is not written; if the tafel
    // fails afterwards, the list has already been replaced.
    if (Status written = ReplaceFile(not_added_path, entries); !written) {
      return TafelFail(written.error().Describe());
    }
  }
  return TafelWriteOutput(out_path, FormatTafelFile(doc, Today()));
}

int TafelPerson(std::span<const std::string> args) {
  std::optional<std::string> text;
  std::optional<std::string> data_set;
  std::optional<std::string> name;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--dataset") {
      if (i + 1 >= args.size())
        return TafelUsageError("--dataset needs a directory or a GEDCOM file");
      data_set = args[++i];
    } else if (args[i] == "--name") {
      if (i + 1 >= args.size()) return TafelUsageError("--name needs the start of a name");
      name = args[++i];
    } else if (!text && !name) {
      // Only one plain argument is taken, and none after --name: "--name Smith 12" is refused here
      // as unexpected, while "12 --name Smith" gets past the loop and is refused by the check
      // below it.
      text = args[i];
    } else {
      return TafelUsageError("unexpected argument '" + args[i] + "'");
    }
  }
  if (name && text) return TafelUsageError("person takes a record number or --name, not both");
  if (name) return TafelPersonByName(*name, data_set);
  if (!text) return TafelUsageError("person needs the text of the record number box");
  // The box takes a number: anything else is no record number at all.
  const std::string_view digits = TrimTrailingBlanks(TrimLeadingBlanks(*text));
  // Blanks around the number are allowed and only the trimmed view is checked, but the lookup
  // below receives the text as typed. Text that is empty or all blanks is refused too.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return TafelUsageError("not a record number: '" + *text + "'");
  }
  // Opened only after the arguments have passed, so a usage error is reported without needing a
  // DataSet.
  PersonReader reader = OpenPersonReaderOf(data_set);
  if (!reader.db) return reader.status;

  PersonFields f = LookUpPerson(reader.db.get(), *text);
  // A number above 65536 turns the box into "1", which is then shown.
  if (f.record_text != *text) f = LookUpPerson(reader.db.get(), f.record_text);
  // This is the message of the last lookup made: when the box text was changed, f holds the result
  // of the second one.
  if (!f.message.empty()) return TafelFail(f.message);
  // The rows point into f, so f must outlive the table. Their order is the order of the output,
  // and a caption is printed even when its value is empty, as in "Spouse 3=".
  const std::pair<const char*, const std::string*> rows[] = {
      {"Surname", &f.surname},
      {"First Name", &f.first_name},
      {"Middle 1 Name", &f.middle1_name},
      {"Middle 2 Name", &f.middle2_name},
      {"Birth Date", &f.birth_date},
      {"Birth Place", &f.birth_place},
      {"Father", &f.father},
      {"Mother", &f.mother},
      {"Spouse 1", &f.spouses[0]},
      {"Spouse 2", &f.spouses[1]},
      {"Spouse 3", &f.spouses[2]},
  };
  std::string out;
  for (const auto& [caption, value] : rows)
    out.append(caption).append("=").append(*value).append("\n");
  return TafelWriteOutput("", out);
}

int TafelPersonByName(const std::string& name, const std::optional<std::string>& data_set) {
  // "SURNAME" or "SURNAME,GIVEN": the starts of the two names.
  const std::size_t comma = name.find(',');
  // The name is split at the first comma: "Smith, Ann" gives "Smith" and "Ann", and ",Ann" gives
  // an empty surname. Without a comma, substr(0, npos) takes the whole name. The result must be a
  // std::string, because the trimmed view points into a temporary that is gone after this
  // statement.
  const std::string surname(TrimTrailingBlanks(TrimLeadingBlanks(name.substr(0, comma))));
  const std::string given(
      comma == std::string::npos
          ? std::string_view()
          : TrimTrailingBlanks(TrimLeadingBlanks(std::string_view(name).substr(comma + 1))));
  // Either part may be empty, but not both, so "," alone is refused.
  if (surname.empty() && given.empty()) return TafelUsageError("--name needs the start of a name");
  PersonReader reader = OpenPersonReaderOf(data_set);
  if (!reader.db) return reader.status;
  const FamilyDatabase& db = *reader.db;
  const NameIndex index = NameIndex::Build(db, SoundexUpper);
  const NameIndex::Found found = index.Find(surname, given);
  // Finding no one counts as a failure: status 1 and nothing on standard output.
  if (found.empty()) return TafelFail("No one is called " + name + ".");
  std::string out;
  for (std::size_t i = 0; i < found.size(); ++i) {
    // The row text is made with the database as well as the index, so reader must stay alive until
    // the last row is built.
    out += index.RowText(db, found[i]);
    out += '\n';
  }
  return TafelWriteOutput("", out);
}

// Marks one data set of KINFOLD.INI in the current directory as the default
// ("*" after its path), as Ok in the data set list does.
int MarkDefaultDataSet(const std::string& path) {
  Result<std::vector<DataSetListItem>> items = LoadDataSetList();
  if (!items) return TafelFail(items.error().Describe());
  // A listed path matches once its trailing blanks are gone, with or without a final slash: the
  // listed "/data/paf/  " matches "/data/paf". The path from the command line is compared as
  // typed.
  auto same = [&](const std::string& listed) {
    const std::string a = StripTrailingBlanks(listed);
    return a == path || (!a.empty() && a.back() == '/' && a.substr(0, a.size() - 1) == path);
  };
  for (std::size_t i = 0; i < items->size(); ++i) {
    if (!same((*items)[i].path)) continue;
    // The first match is the one marked, and the loop ends here whether or not saving succeeds.
    Result<std::optional<std::string>> saved = SaveDataSetChoice(*items, i);
    return saved ? 0 : TafelFail(saved.error().Describe());
  }
  return TafelFail(path + " is not a data set of " + std::string(kSettingsFileName));
}

int TafelDatasets(std::span<const std::string> args) {
  std::optional<std::string> root;
  std::optional<std::string> default_path;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // An option without a value fails the second half of this test and ends in the last branch,
    // where the option itself is reported as unexpected.
    if (args[i] == "--root" && i + 1 < args.size()) {
      root = args[++i];
    } else if (args[i] == "--default" && i + 1 < args.size()) {
      default_path = args[++i];
    } else {
      return TafelUsageError("unexpected argument '" + args[i] + "'");
    }
  }
  if (default_path) {
    if (root) return TafelUsageError("datasets takes --root or --default, not both");
    return MarkDefaultDataSet(*default_path);
  }
  if (!root) return TafelWriteOutput("", FindDataSetsIn(DefaultSearchRoots()).settings_text);
  // A root that is no directory is reported as a failure, so it cannot be mistaken for a search
  // that found nothing.
  if (!DirectoryExists(*root)) return TafelFail("cannot read " + *root + ": not a directory");
  return TafelWriteOutput("", FindDataSets(*root).settings_text);
}

}  // namespace kinfold
