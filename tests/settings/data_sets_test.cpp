#include "settings/data_sets.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "host/files.h"
#include "support/temp_dir.h"

namespace kinfold {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

TEST(DataSetEntry, CountsWholeRecordsLessOneAndSkipsDataSetsWithoutIndividuals) {
  struct Case {
    std::size_t bytes;
    std::string count;  // empty: no entry
  } cases[] = {
      {0, ""},
      {50, ""},  // no whole record: a count below one, no entry
      {92, ""},
      {93, ""},
      {183, ""},
      {184, "1"},
      {92 * 1235 + 7, "1234"},
      // Counts do not wrap at 16 bits.
      {92 * 65536, "65535"},
      {92 * 65537, "65536"},
      {92 * 65538 + 91, "65537"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("INDIV2.DAT", "");
    fs::resize_file(dir / "INDIV2.DAT", c.bytes);
    std::string text;
    WriteDataSetEntry(text, dir.path() + "/");
    const std::string expected =
        c.count.empty() ? "" : "DataFileLocation=" + dir.path() + "/," + c.count + "\r\n";
    EXPECT_EQ(text, expected) << c.bytes;
  }
  TempDir none;
  EXPECT_EQ(DataSetCount(none.path()), std::nullopt);

  // A DataSet of 65,537 records is found and listed with its count.
  TempDir big;
  big.Write("INDIV2.DAT", "");
  fs::resize_file(big / "INDIV2.DAT", 92 * 65537);
  const std::vector<DataSetListItem> listed =
      ParseDataSetList(FindDataSets(big.path()).settings_text);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].line.substr(43, 5), "65536");

  TempDir odd;
  const std::string name = "x\r\nDataFileLocation=/elsewhere/*,5";
  fs::create_directories(odd / name);
  odd.Write(name + "/INDIV2.DAT", std::string(184, 'x'));
  std::string text;
  WriteDataSetEntry(text, odd / name + "/");
  EXPECT_EQ(text, "");
}

TEST(DataSetEntry, MarksTheDefaultBeforeTheComma) {
  EXPECT_EQ(DataSetEntryLine("/paf/", "1234", true), "DataFileLocation=/paf/*,1234");
  EXPECT_EQ(DataSetEntryLine("/old/", "87", false), "DataFileLocation=/old/,87");
}

// root/         Indiv2.Dat  (an entry)
// root/GEN/     nothing;  root/GEN/OLD/  indiv2.dat
// root/PAF/     INDIV2.DAT
// root/.hidden/ INDIV2.DAT, not searched
// root/link  -> PAF, a symbolic link, not followed
class SearchTest : public ::testing::Test {
 protected:
  SearchTest() {
    const std::string two_records(184, 'x');
    fs::create_directories(root / "GEN/OLD");
    fs::create_directories(root / "PAF");
    fs::create_directories(root / ".hidden");
    root.Write("Indiv2.Dat", std::string(92 * 3, 'x'));
    root.Write("GEN/OLD/indiv2.dat", two_records);
    root.Write("PAF/INDIV2.DAT", std::string(92 * 11, 'x'));
    root.Write(".hidden/INDIV2.DAT", two_records);
    root.Write("FILE", "not a directory");
    fs::create_directory_symlink(root / "PAF", root / "link");
  }
  std::string R() const { return root.path() + "/"; }

  TempDir root;
};

TEST_F(SearchTest, ListsSubdirectoriesInByteOrder) {
  fs::create_directories(root / "a");
  fs::create_directories(root / "B");
  EXPECT_EQ(ListSubdirectories(root.path()), (Lines{"B", "GEN", "PAF", "a"}));
  EXPECT_EQ(ListSubdirectories(root / "missing"), Lines{});
}

TEST(ListSubdirectories, KeepsToTheFileSystemItIsGiven) {
  struct stat root, proc;
  if (stat("/", &root) != 0 || stat("/proc", &proc) != 0 || root.st_dev == proc.st_dev) {
    GTEST_SKIP() << "no /proc file system of its own";
  }
  const Lines all = ListSubdirectories("/");
  const Lines same = ListSubdirectories("/", static_cast<std::uint64_t>(root.st_dev));
  EXPECT_NE(std::find(all.begin(), all.end(), "proc"), all.end());
  EXPECT_EQ(std::find(same.begin(), same.end(), "proc"), same.end());
}

TEST_F(SearchTest, WalksBreadthFirstAndWritesAnEntryPerDataSet) {
  Lines shown;
  const SearchResult result = FindDataSets(root.path(), [&](std::string_view text) {
    shown.emplace_back(text);
    return true;
  });
  EXPECT_FALSE(result.stopped);
  EXPECT_EQ(result.settings_text,
            "[DataLocations]\r\n"
            "DataFileLocation=" +
                R() +
                ",2\r\n"
                "DataFileLocation=" +
                R() +
                "PAF/,10\r\n"
                "DataFileLocation=" +
                R() + "GEN/OLD/,1\r\n");
  EXPECT_EQ(shown, (Lines{R() + "GEN ...", R() + "PAF ...", R() + "GEN/OLD ..."}));
}

TEST_F(SearchTest, StopsWhenTheDisplayAsksAndKeepsWhatWasFound) {
  int calls = 0;
  const SearchResult result =
      FindDataSets(root.path(), [&](std::string_view) { return ++calls < 2; });
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.settings_text, "[DataLocations]\r\nDataFileLocation=" + R() + ",2\r\n");
}

TEST_F(SearchTest, SearchDataSetsReplacesTheSettingsFile) {
  TempDir here;
  here.Write("kinfold.ini", "[DataLocations]\r\nDataFileLocation=/gone/*,5\r\n");
  Result<SearchResult> result = SearchDataSets(here / "KINFOLD.INI", {}, root.path());
  ASSERT_TRUE(result.ok()) << result.error().Describe();
  // The existing file, found without regard to case, is the one replaced.
  EXPECT_EQ(here.Read("kinfold.ini"), result->settings_text);
  EXPECT_EQ(std::distance(fs::directory_iterator(here.path()), fs::directory_iterator()), 1);
}

TEST_F(SearchTest, SearchAndChoiceKeepTheOtherSectionsOfTheSettingsFile) {
  TempDir here;
  const std::string sharing = "[Sharing]\r\nServer=https://tafels.example.org/a,b\r\n";
  here.Write("KINFOLD.INI", "[DataLocations]\r\nDataFileLocation=/gone/*,5\r\n" + sharing);
  Result<SearchResult> result = SearchDataSets(here / "KINFOLD.INI", {}, root.path());
  ASSERT_TRUE(result.ok()) << result.error().Describe();
  EXPECT_EQ(here.Read("KINFOLD.INI"), result->settings_text + sharing);

  Result<std::vector<DataSetListItem>> items = LoadDataSetList(here / "KINFOLD.INI");
  ASSERT_TRUE(items.ok());
  // The server's "," makes no data set of it.
  ASSERT_EQ(items->size(), ParseDataSetList(result->settings_text).size());
  ASSERT_TRUE(SaveDataSetChoice(*items, 1, here / "KINFOLD.INI").ok());
  EXPECT_EQ(here.Read("KINFOLD.INI"), FormatDataSetChoice(*items, 1) + sharing);
  EXPECT_EQ(ReadSharingServer(here / "KINFOLD.INI"), "https://tafels.example.org/a,b");
}

TEST(SettingsSections, DataSetsAndTheServerAreReadFromTheirOwnSections) {
  struct Case {
    std::string text;
    std::vector<std::string> data_sets;
    std::optional<std::string> server;
    std::string other_sections;
  };
  const Case cases[] = {
      {"[DataLocations]\r\nDataFileLocation=/p/*,2\r\n", {"/p/"}, std::nullopt, ""},
      {"[DataLocations]\r\nDataFileLocation=/p/*,2\r\n[sharing]\r\n  server=http://h:1/ \r\n",
       {"/p/"},
       "http://h:1/",
       "[sharing]\r\n  server=http://h:1/ \r\n"},
      // A section of its own before the data sets; the data sets come back
      // under their own section line.
      {"[DataLocations]\r\n[Sharing]\r\nServer=https://s/\r\nDataFileLocation=/x/,1,2\r\n"
       "[DATALOCATIONS]\r\nDataFileLocation=/q/,3\r\n",
       {"/q/"},
       "https://s/",
       "[Sharing]\r\nServer=https://s/\r\nDataFileLocation=/x/,1,2\r\n"},
      // A Server= of another section, or an empty one, names no server.
      {"[DataLocations]\r\nServer=https://s/\r\n[Other]\r\nServer=https://t/\r\n"
       "[Sharing]\r\nServer=\r\n",
       {},
       std::nullopt,
       "[Other]\r\nServer=https://t/\r\n[Sharing]\r\nServer=\r\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> paths;
    for (const DataSetListItem& item : ParseDataSetList(c.text)) paths.push_back(item.path);
    EXPECT_EQ(paths, c.data_sets) << c.text;
    EXPECT_EQ(SettingValue(c.text, kSharingSection, kServerKey), c.server) << c.text;
    EXPECT_EQ(OtherSettingsSections(c.text), c.other_sections) << c.text;
  }
}

// Each directory is looked at from its parent, never by resolving its whole
// path again, so a deep tree is searched as fast as a wide one (the figure is
// in the benchmarks).
TEST(FindDataSets, FindsADataSetAtTheBottomOfADeepTree) {
  TempDir root;
  std::string path = root.path();
  for (int level = 0; level < 2000; ++level) {
    path += "/a";
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << level;
  }
  std::ofstream(path + "/indiv2.dat", std::ios::binary) << std::string(184, 'x');
  EXPECT_EQ(FindDataSets(root.path()).settings_text,
            "[DataLocations]\r\nDataFileLocation=" + path + "/,1\r\n");
}

// More folders wait their turn than are kept open: the rest are opened again
// by their paths, and all are searched in order.
TEST(FindDataSets, SearchesEveryWaitingFolderInOrder) {
  TempDir root;
  std::string expected = "[DataLocations]\r\n";
  for (int i = 0; i < 150; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "%03d", i);
    fs::create_directories(root / name + "/PAF");
    std::ofstream(root / name + "/PAF/INDIV2.DAT", std::ios::binary) << std::string(184, 'x');
    expected += "DataFileLocation=" + root.path() + "/" + name + "/PAF/,1\r\n";
  }
  EXPECT_EQ(FindDataSets(root.path()).settings_text, expected);
}

// A search stopped part way keeps the default entry of the file it replaces:
// marked on the entry found for it, or kept after the entries found. A
// search that ran to its end leaves the choice to the user.
TEST_F(SearchTest, AStoppedSearchKeepsTheDefaultTheFileHad) {
  struct Case {
    const char* what;
    std::string old_file;
    int stop_at;  // the display call that stops the search; 0: none
    std::string written;
  } cases[] = {
      {"not found before the stop", "[DataLocations]\r\nDataFileLocation=/gone/*,5\r\n", 1,
       "[DataLocations]\r\nDataFileLocation=" + R() + ",2\r\nDataFileLocation=/gone/*,5\r\n"},
      {"found before the stop",
       "[DataLocations]\r\nDataFileLocation=/gone/,5\r\nDataFileLocation=" + R() + "PAF/*,7\r\n", 3,
       "[DataLocations]\r\nDataFileLocation=" + R() + ",2\r\nDataFileLocation=" + R() +
           "PAF/*,10\r\n"},
      {"no default in the file", "[DataLocations]\r\nDataFileLocation=/gone/,5\r\n", 1,
       "[DataLocations]\r\nDataFileLocation=" + R() + ",2\r\n"},
      {"a search to the end", "[DataLocations]\r\nDataFileLocation=/gone/*,5\r\n", 0,
       "[DataLocations]\r\nDataFileLocation=" + R() + ",2\r\nDataFileLocation=" + R() +
           "PAF/,10\r\nDataFileLocation=" + R() + "GEN/OLD/,1\r\n"},
  };
  for (const Case& c : cases) {
    TempDir here;
    here.Write("KINFOLD.INI", c.old_file);
    int calls = 0;
    Result<SearchResult> result = SearchDataSets(
        here / "KINFOLD.INI", [&](std::string_view) { return ++calls != c.stop_at; }, root.path());
    ASSERT_TRUE(result.ok()) << c.what;
    EXPECT_EQ(here.Read("KINFOLD.INI"), c.written) << c.what;
  }
}

TEST_F(SearchTest, SkipsDirectoriesThatCannotBeRead) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  fs::create_directories(root / "LOCKED/INNER");
  root.Write("LOCKED/INNER/INDIV2.DAT", std::string(184, 'x'));
  chmod((root / "LOCKED").c_str(), 0);
  const SearchResult result = FindDataSets(root.path());
  chmod((root / "LOCKED").c_str(), 0755);
  EXPECT_EQ(result.settings_text.find("INNER"), std::string::npos);
}

TEST(GedcomSearch, ListsGedcomFilesWithTheirIndividualsAmongTheDirectoriesInByteOrder) {
  TempDir root;
  const std::string head = "0 HEAD\r\n1 CHAR UTF-8\r\n";
  fs::create_directories(root / "GEN");
  fs::create_directories(root / "dir.ged");
  root.Write("A.ged", head + "0 @I1@ INDI\r\n0 @I2@ INDI\r\n0 TRLR\r\n");
  root.Write("Family.GED", head + "0 @P7@ INDI\n");
  root.Write("GEN/INDIV2.DAT", std::string(92 * 2, 'x'));
  root.Write("GEN/x.Ged", head + "0 @I1@ INDI\r0 @I2@ INDI\r0 @I3@ INDI\r");
  root.Write("b.ged", head);                        // no individual: no entry
  root.Write("c.ged", "B260 1800 1860 BAKER\r\n");  // not GEDCOM
  root.Write("notes.txt", head + "0 @I1@ INDI\r\n");
  fs::create_symlink(root / "A.ged", root / "link.ged");
  const std::string r = root.path() + "/";
  EXPECT_EQ(FindDataSets(root.path()).settings_text,
            "[DataLocations]\r\n"
            "DataFileLocation=" +
                r +
                "A.ged,2\r\n"
                "DataFileLocation=" +
                r +
                "Family.GED,1\r\n"
                "DataFileLocation=" +
                r +
                "GEN/,1\r\n"
                "DataFileLocation=" +
                r + "GEN/x.Ged,3\r\n");

  // The settings keep a GEDCOM DataSet as the file's path.
  const std::vector<DataSetListItem> items =
      ParseDataSetList(FindDataSets(root.path()).settings_text);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[1].path, r + "Family.GED");
  EXPECT_EQ(items[1].count_text, "1");
  EXPECT_EQ(FormatDataSetChoice(items, 3).substr(FormatDataSetChoice(items, 3).rfind("Data")),
            "DataFileLocation=" + r + "GEN/x.Ged*,3\r\n");
}

// A large GEDCOM file is counted in pieces, and the display may stop the
// search between them; one past the read limit is not read at all.
TEST(GedcomSearch, CountsALargeFileInPiecesThatTheDisplayCanStop) {
  TempDir root;
  std::string big = "0 HEAD\r\n";
  while (big.size() < (3 << 20)) big += "0 @I" + std::to_string(big.size()) + "@ INDI\r\n";
  root.Write("A.ged", big);
  root.Write("HUGE.ged", "0 HEAD\r\n0 @I1@ INDI\r\n");
  fs::resize_file(root / "HUGE.ged", kReadLimit + 1);
  std::vector<std::string> shown;
  const SearchResult all = FindDataSets(root.path(), [&](std::string_view text) {
    shown.emplace_back(text);
    return true;
  });
  EXPECT_FALSE(all.stopped);
  EXPECT_EQ(all.settings_text, "[DataLocations]\r\nDataFileLocation=" + (root / "A.ged") + "," +
                                   std::to_string(std::count(big.begin(), big.end(), '@') / 2) +
                                   "\r\n");
  // Every mebibyte of the 3 MiB file.
  EXPECT_EQ(shown, std::vector<std::string>(3, root / "A.ged ..."));

  const SearchResult stopped = FindDataSets(root.path(), [](std::string_view) { return false; });
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(stopped.settings_text, "[DataLocations]\r\n");
}

TEST(DataSetList, PutsThePathAtColumnOneAndTheCountEndingInColumn48) {
  const std::string line = DataSetListLine("C:\\PAF\\", "1234");
  EXPECT_EQ(line, "C:\\PAF\\" + std::string(37, ' ') + "1234" + std::string(4, ' '));
  EXPECT_EQ(line.size(), 52u);
  // The longest path that still leaves a blank before the count.
  const std::string fits(43, 'p');
  EXPECT_EQ(DataSetListLine(fits, "1234"), fits + " 1234    ");
  // A longer one keeps its end behind "...", as the other labels cut paths.
  const std::string long_path = "/home/" + std::string(60, 'q') + "/PAF/";
  const std::string line7 = DataSetListLine(long_path, "7");
  EXPECT_EQ(line7.size(), 52u);
  EXPECT_EQ(line7, "..." + long_path.substr(long_path.size() - 43) + " 7    ");
  EXPECT_TRUE(line7.starts_with("...qqq")) << line7;
}

TEST(DataSetList, ParsesEntriesAndSkipsLinesThatAreNone) {
  const std::string text =
      "[DataLocations]\r\n"
      "DataFileLocation=C:\\PAF\\*,1234\r\n"
      "DataFileLocation=D:\\OLD\\,87\r\n"
      "\r\n"
      "DataFileLocation=\r\n"
      "DataFileLocation=/no/comma/\r\n"
      "DataFileLocation=/odd,name*/,5\n";
  const std::vector<DataSetListItem> items = ParseDataSetList(text);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].path, "C:\\PAF\\");
  EXPECT_EQ(items[0].count_text, "1234");
  EXPECT_TRUE(items[0].is_default);
  EXPECT_EQ(items[0].line.substr(0, 7), "C:\\PAF\\");
  EXPECT_EQ(items[0].line.substr(44, 4), "1234");
  EXPECT_EQ(items[1].path, "D:\\OLD\\");
  EXPECT_FALSE(items[1].is_default);
  // Names holding "," or "*" (possible here, not on DOS) read back whole.
  EXPECT_EQ(items[2].path, "/odd,name*/");
  EXPECT_EQ(items[2].count_text, "5");
}

// Start-up, the data set list and tafel all take the default from this one
// reading of the file.
TEST(DefaultDataSet, IsTheFirstEntryMarkedBeforeItsLastComma) {
  const std::string long_path = "/home/ann/" + std::string(60, 'x') + "/";
  const std::string key = "DataFileLocation=";
  struct Case {
    std::string file;
    std::optional<std::string> expected;
  } cases[] = {
      {"[DataLocations]\r\n" + key + "C:\\PAF\\*,1200\r\n", "C:\\PAF\\"},
      {"[DataLocations]\r\n" + key + "/a/,5\r\n" + key + "/b/*,7\r\n" + key + "/c/*,9\r\n", "/b/"},
      // The first line is never looked at.
      {key + "/a/*,5\r\n" + key + "/b/,7\r\n", std::nullopt},
      {"[DataLocations]\r\n" + key + "/a/,5\r\n", std::nullopt},
      {"", std::nullopt},
      {"[DataLocations]", std::nullopt},
      {"[DataLocations]\n" + key + "/unix/ends/*,3", "/unix/ends/"},
      {"[DataLocations]\r\n" + key + long_path + "*,1\r\n", long_path},
      // A folder named st*ar, and an earlier entry holding a "*" that is not
      // the default.
      {"[DataLocations]\r\n" + key + "/d/st*ar/*,5\r\n", "/d/st*ar/"},
      {"[DataLocations]\r\n" + key + "/x*y/,3\r\n" + key + "/real/*,5\r\n", "/real/"},
      {"[DataLocations]\r\n" + key + "/a,b/*,5\r\n", "/a,b/"},
      {"[DataLocations]\r\n" + key + "/paf/*x,5\r\n", std::nullopt},
      {"[DataLocations]\r\n" + key + "/paf/   *,5\r\n", "/paf/"},
      // No entry, or one whose path is blank: no default, rather than the
      // current directory.
      {"[DataLocations]\r\n" + key + "/no/count/*\r\n", std::nullopt},
      {"[DataLocations]\r\n*\r\n", std::nullopt},
      {"[DataLocations]\r\n" + key + "  *,5\r\n", std::nullopt},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("KINFOLD.INI", c.file);
    EXPECT_EQ(ReadDefaultDataSet(dir / "KINFOLD.INI"), c.expected) << c.file;
    const std::vector<DataSetListItem> items = ParseDataSetList(c.file);
    EXPECT_EQ(DefaultDataSet(items), c.expected) << c.file;
  }
  TempDir empty;
  EXPECT_EQ(ReadDefaultDataSet(empty / "KINFOLD.INI"), std::nullopt);
  empty.Write("kinfold.ini", "[DataLocations]\r\nDataFileLocation=/p/*,2\r\n");
  EXPECT_EQ(ReadDefaultDataSet(empty / "KINFOLD.INI"), "/p/");
}

TEST(DataSetList, SavingWritesEveryItemWithTheSelectedOneAsDefault) {
  const std::string long_path = "/" + std::string(70, 'd') + "/";
  const std::vector<DataSetListItem> items = ParseDataSetList(
      "[DataLocations]\r\nDataFileLocation=C:\\PAF\\*,1234\r\n"
      "DataFileLocation=" +
      long_path + ",0087\r\n");
  EXPECT_EQ(FormatDataSetChoice(items, 1),
            "[DataLocations]\r\nDataFileLocation=C:\\PAF\\,1234\r\n"
            "DataFileLocation=" +
                long_path + "*,87\r\n");
  EXPECT_EQ(FormatDataSetChoice(items, std::nullopt),
            "[DataLocations]\r\nDataFileLocation=C:\\PAF\\,1234\r\n"
            "DataFileLocation=" +
                long_path + ",87\r\n");
  EXPECT_EQ(FormatDataSetChoice({}, std::nullopt), "[DataLocations]\r\n");

  TempDir dir;
  Result<std::optional<std::string>> saved = SaveDataSetChoice(items, 0, dir / "KINFOLD.INI");
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(*saved, std::optional<std::string>("C:\\PAF\\"));
  Result<std::vector<DataSetListItem>> loaded = LoadDataSetList(dir / "KINFOLD.INI");
  ASSERT_TRUE(loaded.ok());
  ASSERT_EQ(loaded->size(), 2u);
  EXPECT_TRUE((*loaded)[0].is_default);
  EXPECT_EQ((*loaded)[1].path, long_path);
  EXPECT_FALSE(LoadDataSetList(dir / "MISSING.INI").ok());
}

// The search starts at the home directory, then at the current directory
// (its drive being the whole machine here), each data set listed once.
TEST(DataSetSearch, StartsAtHomeAndTheCurrentDirectoryAndListsEachOnce) {
  testing::TempDir top;
  std::filesystem::create_directories(top / "home/PAF");
  std::filesystem::create_directories(top / "work");
  for (const char* name : {"INDIV2.DAT", "NAME2.DAT", "MARR2.DAT"}) {
    top.Write(std::string("home/PAF/") + name, "");
    std::filesystem::resize_file(top / (std::string("home/PAF/") + name), 184);  // two records
  }
  top.Write("work/family.ged", "0 HEAD\n0 @I1@ INDI\n1 NAME A /B/\n0 TRLR\n");
  const char* old_home = std::getenv("HOME");
  const std::string saved_home = old_home ? old_home : "";
  setenv("HOME", (top / "home").c_str(), 1);
  {
    testing::ScopedCurrentDir cwd(top / "work");
    const std::vector<std::string> roots = DefaultSearchRoots();
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0], top / "home");
    const SearchResult found = FindDataSetsIn({roots[0], roots[1], roots[0]});
    EXPECT_NE(found.settings_text.find(top / "home/PAF/"), std::string::npos)
        << found.settings_text;
    EXPECT_NE(found.settings_text.find(top / "work/family.ged"), std::string::npos);
    EXPECT_EQ(found.settings_text.find("PAF"), found.settings_text.rfind("PAF"));  // once
  }
  {
    // A current directory inside the home directory is searched with it.
    testing::ScopedCurrentDir cwd(top / "home/PAF");
    const std::vector<std::string> roots = DefaultSearchRoots();
    EXPECT_EQ(roots.size(), 1u);
  }
  if (old_home) {
    setenv("HOME", saved_home.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

}  // namespace
}  // namespace kinfold
