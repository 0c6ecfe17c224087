// The tafel subcommands generate, person and datasets, run as processes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/paf_builder.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace kinfold {
namespace {

using testing::MakePafDate;
using testing::PafBuilder;
using testing::RunProcess;
using testing::TempDir;

// 762868800 seconds are 8829.5 days after the epoch, noon UTC on 5 March 1994. It fixes the W line
// of each generated document, which would otherwise change from day to day.
const std::vector<std::pair<std::string, std::string>> kFixedDate = {
    {"SOURCE_DATE_EPOCH", "762868800"}};

// 1 ADAM BAKER x 2 EVE COOK -> 3 CARL BAKER; 4 JOE FOX has no data.
class TafelGenerateTest : public ::testing::Test {
 protected:
  // Individuals are numbered from 1 in the order of the Add calls, and AddMarriage refers to those
  // numbers, so a new individual belongs at the end. The tests also count on COUNTY A, the last
  // part of ADAM's place, being the one that lines show.
  TafelGenerateTest() {
    PafBuilder b;
    b.Add({.surname = "BAKER",
           .given = {"ADAM", "JOHN"},
           .sex = 'M',
           .birth = MakePafDate(1800, 2, 3),
           .place = {"VILLAGE", "COUNTY A"}});
    b.Add({.surname = "COOK", .given = {"EVE"}, .sex = 'F', .birth = MakePafDate(1805)});
    b.Add({.surname = "BAKER", .given = {"CARL"}, .sex = 'M', .birth = MakePafDate(1830)});
    b.Add({.surname = "FOX", .given = {"JOE"}, .sex = 'M'});
    b.AddMarriage(1, 2, {3});
    // EXPECT rather than ASSERT, since ASSERT returns from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(b.WriteTo(data.path()).ok());
  }

  // A command in `here`, whose KINFOLD.INI is no regular file, says so and
  // goes on without a default.
  void ExpectToldAndNotWaitedFor(const TempDir& here);

  // Looks for these exact spellings in the work folder only.
  bool NoWorkFilesLeft() const {
    for (const char* name : {"Tafel.Idx", "DEC.DAT", "EOL.DAT"}) {
      if (std::filesystem::exists(work / name)) return false;
    }
    return true;
  }

  // The DataSet and the current directory of the commands are separate folders, so whatever a
  // command leaves behind shows up in work alone.
  TempDir data, work;
};

// BAKER's line joins two people: 1800 and COUNTY A come from ADAM, 1830 from CARL, whose blank
// place does not displace COUNTY A. FOX has neither year nor place and so goes to the other file.
// Z counts the two lines.
TEST_F(TafelGenerateTest, CompleteWritesTheDocumentAndTheNotAddedList) {
  auto r = RunProcess({TAFEL_BIN, "generate", "complete", "--dataset", data.path(), "-o", "OUT.TT",
                       "--not-added", "na.txt"},
                      work.path(), kFixedDate);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(work.Read("OUT.TT"),
            "Z 2 Kinfold Generator and Editor\r\n"
            "B260 1800 1830 BAKER\\COUNTY A/COUNTY A\r\n"
            "C200 1805 1805 COOK\r\n"
            "W 05 Mar 1994\r\n");
  EXPECT_EQ(work.Read("na.txt"), "  FOX\r\n");
  EXPECT_TRUE(NoWorkFilesLeft());
}

TEST_F(TafelGenerateTest, FamilyWalksAddToADocumentReadAsOpenReadsIt) {
  // COOK is there already and is not added again; the first of two name
  // lines has no slot, which standard error tells.
  work.Write("IN.TT",
             "N Old\r\nN Ann Example\r\nZ 9 Mine\r\nA000 1700 1700 AARON\r\n"
             "C200 1805 1805 COOK\r\n");
  // The file is written as IN.TT but asked for as in.tt, so the name has to be found whatever its
  // letter case. The slash after the DataSet folder must make no difference either.
  auto up = RunProcess(
      {TAFEL_BIN, "generate", "ancestors", "3", "--dataset", data.path() + "/", "--into", "in.tt"},
      work.path(), kFixedDate);
  ASSERT_EQ(up.exit_code, 0) << up.err;
  EXPECT_EQ(up.err, "tafel: in.tt: 1 header line had no slot and was left out:\n  N Old\n");
  // Without -o the document goes to standard output. The count of the Z line is made anew, 9
  // becoming 3, while its text Mine stays. The walk takes in person 3 himself, whose 1830 is
  // BAKER's latest year.
  EXPECT_EQ(up.out,
            "N Ann Example\r\n"
            "Z 3 Mine\r\n"
            "A000 1700 1700 AARON\r\n"
            "B260 1800 1830 BAKER\\COUNTY A/COUNTY A\r\n"
            "C200 1805 1805 COOK\r\n"
            "W 05 Mar 1994\r\n");
  EXPECT_TRUE(NoWorkFilesLeft());

  // The default DataSet of KINFOLD.INI in the current directory.
  work.Write("KINFOLD.INI", "[DataLocations]\r\nDataFileLocation=" + data.path() + "/*,4\r\n");
  auto down = RunProcess({TAFEL_BIN, "generate", "descendants", "2"}, work.path(), kFixedDate);
  ASSERT_EQ(down.exit_code, 0) << down.err;
  // ADAM is EVE's husband and not her descendant, yet his 1800 and COUNTY A are here: the walk
  // down takes in spouses too.
  EXPECT_EQ(down.out,
            "Z 2 Kinfold Generator and Editor\r\n"
            "B260 1800 1830 BAKER\\COUNTY A/COUNTY A\r\n"
            "C200 1805 1805 COOK\r\n"
            "W 05 Mar 1994\r\n");
  EXPECT_TRUE(NoWorkFilesLeft());
}

TEST_F(TafelGenerateTest, TheDefaultOfKinfoldIniIsReadAsTheDataSetListReadsIt) {
  // The default is a folder named st*ar; a folder named st beside it holds
  // another database, and an earlier entry holds a "*" as well.
  namespace fs = std::filesystem;
  fs::create_directories(work / "st*ar");
  fs::create_directories(work / "st");
  for (const char* name : {"INDIV2.DAT", "NAME2.DAT", "MARR2.DAT"}) {
    // The slash binds before the plus, so the file name is appended to the path of the folder
    // st*ar.
    ASSERT_TRUE(fs::copy_file(data / name, work / "st*ar/" + name));
  }
  // A path cut at its first star would lead to the folder st and give WRONG lines instead of
  // BAKER, which makes such a misreading visible.
  PafBuilder other;
  other.Add({.surname = "WRONG", .given = {"ONE"}, .sex = 'M', .birth = MakePafDate(1900)});
  ASSERT_TRUE(other.WriteTo(work / "st").ok());
  // In the first entry the star stands before the closing slash and belongs to the folder's name,
  // so it marks nothing. In the second one the first star is part of the name and the last one is
  // the mark.
  work.Write("KINFOLD.INI", "[DataLocations]\r\nDataFileLocation=" + work.path() +
                                "/old*/,9\r\nDataFileLocation=" + work.path() + "/st*ar/*,4\r\n");
  auto r = RunProcess({TAFEL_BIN, "generate", "complete"}, work.path(), kFixedDate);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("B260 1800 1830 BAKER"), std::string::npos) << r.out;
  // The person command must settle on the same default as generate, so it is checked against the
  // same settings.
  auto person = RunProcess({TAFEL_BIN, "person", "3"}, work.path());
  EXPECT_TRUE(person.out.starts_with("Surname=BAKER\nFirst Name=CARL\n")) << person.out;
}

// tafel keeps no work files: files of their names (in any case) stay as they
// are, and a folder it may not write is no obstacle.
TEST_F(TafelGenerateTest, LeavesFilesNamedLikeWorkFilesAndRunsInAReadOnlyFolder) {
  TempDir empty;
  const std::pair<const char*, const char*> mine[] = {
      {"dec.dat", "my decades"}, {"EOL.DAT", "end of line"}, {"tafel.IDX", "my index"}};
  // The files have to be written before the folder loses its write permission, as no new name can
  // be created in it afterwards.
  for (const auto& [name, text] : mine) work.Write(name, text);
  // Mode 0555 lets the folder be listed and entered, but no file in it be created, renamed or
  // removed.
  ASSERT_EQ(chmod(work.path().c_str(), 0555), 0);
  // The last run names a folder without a DataSet, so that a failing command is also shown to
  // leave the three files alone.
  const std::pair<std::vector<std::string>, int> runs[] = {
      {{"complete"}, 0},
      {{"ancestors", "3"}, 0},
      {{"descendants", "1"}, 0},
      {{"descendants", "1", "--dataset", empty.path()}, 1},
  };
  for (const auto& [run, exit_code] : runs) {
    std::vector<std::string> argv = {TAFEL_BIN, "generate"};
    argv.insert(argv.end(), run.begin(), run.end());
    // The failing run already ends with its own --dataset; the others get the family's here.
    if (argv.back() != empty.path()) argv.insert(argv.end(), {"--dataset", data.path()});
    auto r = RunProcess(argv, work.path(), kFixedDate);
    EXPECT_EQ(r.exit_code, exit_code) << run[0] << ": " << r.err;
    if (exit_code == 0) {
      // COOK is in each successful result: everyone in the complete run, CARL's mother among his
      // ancestors, and ADAM's wife in the walk down from him.
      EXPECT_NE(r.out.find("C200 1805 1805 COOK"), std::string::npos) << r.out;
    }
    for (const auto& [name, text] : mine) EXPECT_EQ(work.Read(name), text) << run[0] << " " << name;
  }
  // Gives the owner write permission back, without which the entries of the folder could not be
  // removed.
  chmod(work.path().c_str(), 0755);
  // Exactly the three files written above may be there; a fourth entry would be something a
  // command had left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work.path()),
                          std::filesystem::directory_iterator()),
            3);
}

TEST_F(TafelGenerateTest, PersonPrintsTheElevenFields) {
  // The blanks around the 3 are meant: a record number is read without regard to them.
  auto r = RunProcess({TAFEL_BIN, "person", " 3 ", "--dataset", data.path()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // An empty field still prints its label, so there are eleven lines for anyone. Parents are shown
  // as the full name, a hyphen and the record number. The blank before 1830 is expected for PAF
  // data, whereas the GEDCOM test expects none.
  EXPECT_EQ(r.out,
            "Surname=BAKER\n"
            "First Name=CARL\n"
            "Middle 1 Name=\n"
            "Middle 2 Name=\n"
            "Birth Date= 1830\n"
            "Birth Place=\n"
            "Father=ADAM JOHN BAKER-1\n"
            "Mother=EVE COOK-2\n"
            "Spouse 1=\n"
            "Spouse 2=\n"
            "Spouse 3=\n");
  // 70000 is expected to show ADAM, individual 1, and not to be taken modulo 65536, which would
  // give 4464 and name no one here. The comparison ends before the birth date.
  auto big = RunProcess({TAFEL_BIN, "person", "70000", "--dataset", data.path()});
  EXPECT_EQ(big.out.substr(0, big.out.find("Birth Date")),
            "Surname=BAKER\nFirst Name=ADAM\nMiddle 1 Name=JOHN\nMiddle 2 Name=\n");
}

// A number past the data set, or one that names no individual, is said so
// for PAF and GEDCOM alike instead of showing blanks or generating nothing.
TEST_F(TafelGenerateTest, ANumberThatNamesNoOneIsSaidSo) {
  // The xrefs leave gaps on purpose: 11 and 15 lie between two individuals and 30 past the last,
  // so a number within the range can still name no one.
  data.Write("Family.ged",
             "0 HEAD\r\n0 @I10@ INDI\r\n1 NAME ADAM /BAKER/\r\n"
             "0 @I20@ INDI\r\n1 NAME EVE /COOK/\r\n0 TRLR\r\n");
  const std::string paf = data.path();
  const std::string ged = data / "Family.ged";
  // The PAF family has four individuals, which makes 5 the first number past it. 4000000000 fits
  // an unsigned 32-bit number but not a signed one, and must come back in the message unchanged.
  struct Case {
    std::vector<std::string> args;
    std::string dataset;
    std::string err;
  } cases[] = {
      {{"person", "5"}, paf, "tafel: No person has record number 5.\n"},
      {{"person", "0"}, paf, "tafel: No person has record number 0.\n"},
      {{"person", "65535"}, paf, "tafel: No person has record number 65535.\n"},
      {{"person", "15"}, ged, "tafel: No person has record number 15.\n"},
      {{"person", "30"}, ged, "tafel: No person has record number 30.\n"},
      {{"generate", "ancestors", "5"}, paf, "tafel: No person has record number 5.\n"},
      {{"generate", "descendants", "0"}, paf, "tafel: No person has record number 0.\n"},
      {{"generate", "ancestors", "11"}, ged, "tafel: No person has record number 11.\n"},
      {{"generate", "descendants", "4000000000"},
       ged,
       "tafel: No person has record number 4000000000.\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {TAFEL_BIN};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.insert(argv.end(), {"--dataset", c.dataset});
    auto r = RunProcess(argv, work.path(), kFixedDate);
    EXPECT_EQ(r.exit_code, 1) << c.args[1] << " " << c.dataset;
    // The whole of standard error is compared, so this one line must be all that is said, without
    // a usage text after it.
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  // The numbers that do name someone still show and generate.
  EXPECT_EQ(RunProcess({TAFEL_BIN, "person", "20", "--dataset", ged}).exit_code, 0);
  // Person 4 has no date, place or family, but he does exist, and that alone decides the exit
  // code.
  EXPECT_EQ(RunProcess({TAFEL_BIN, "person", "4", "--dataset", paf}).exit_code, 0);
}

// --into merges a generated line into the tafel's line of the same lineage,
// keeping that line's marks, and keeps lines of other places apart.
TEST_F(TafelGenerateTest, IntoMergesLinesOfTheSameLineage) {
  // The BAKER line differs from the generated one in letter case, years and the marks * and :, yet
  // counts as the same lineage. The COOK line has the place KENT, which the generated COOK lacks,
  // so those two stay apart.
  work.Write("IN.TT",
             "N Ann\r\nb260 1700*1810:Baker\\COUNTY A/COUNTY A\r\n"
             "C200 1700 1700 COOK\\KENT\r\nW 05 Mar 1994\r\n");
  auto r =
      RunProcess({TAFEL_BIN, "generate", "complete", "--dataset", data.path(), "--into", "IN.TT"},
                 work.path(), kFixedDate);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The merged line keeps its 1700, which is earlier than the generated 1800, and takes 1830 over
  // its own 1810. It comes after the COOK lines because a lowercase b sorts behind an uppercase C.
  // The tafel had no Z line, so the usual text is put in with the count 3.
  EXPECT_EQ(r.out,
            "N Ann\r\nZ 3 Kinfold Generator and Editor\r\n"
            "C200 1700 1700 COOK\\KENT\r\nC200 1805 1805 COOK\r\n"
            "b260 1700*1830:Baker\\COUNTY A/COUNTY A\r\nW 05 Mar 1994\r\n");
}

// tafel datasets --default marks a data set of KINFOLD.INI as the default,
// as the list's Ok does, and names a path that is none of them.
TEST_F(TafelGenerateTest, DatasetsDefaultWritesTheMark) {
  // Two entries with the mark on the first, so setting a default has to take the star off one
  // entry and put it on the other.
  work.Write("KINFOLD.INI",
             "[DataLocations]\r\nDataFileLocation=/a/PAF/*,4\r\nDataFileLocation=/b/x.ged,7\r\n");
  struct Case {
    const char* path;
    int exit_code;
    const char* ini;
  } cases[] = {
      {"/b/x.ged", 0,
       "[DataLocations]\r\nDataFileLocation=/a/PAF/,4\r\nDataFileLocation=/b/x.ged*,7\r\n"},
      {"/a/PAF", 0,
       "[DataLocations]\r\nDataFileLocation=/a/PAF/*,4\r\nDataFileLocation=/b/x.ged,7\r\n"},
      {"/elsewhere", 1,
       "[DataLocations]\r\nDataFileLocation=/a/PAF/*,4\r\nDataFileLocation=/b/x.ged,7\r\n"},
  };
  // The cases share one KINFOLD.INI and build on each other: the second finds the mark where the
  // first left it and moves it back, and the third must leave that result as it is. Their order
  // therefore matters.
  for (const Case& c : cases) {
    // The path /a/PAF is given without the slash that its entry ends in, and must match all the
    // same.
    auto r = RunProcess({TAFEL_BIN, "datasets", "--default", c.path}, work.path());
    EXPECT_EQ(r.exit_code, c.exit_code) << c.path << " " << r.err;
    EXPECT_EQ(work.Read("KINFOLD.INI"), c.ini) << c.path;
  }
  // Searching and setting the default exclude each other; giving both is a usage error with status
  // 2.
  EXPECT_EQ(RunProcess({TAFEL_BIN, "datasets", "--default", "/a/PAF", "--root", "/"}, work.path())
                .exit_code,
            2);
}

TEST_F(TafelGenerateTest, DatasetsPrintsTheSearchResult) {
  std::filesystem::create_directories(work / "deep/PAF");
  // INDIV2.DAT on its own is enough for the search to list the folder.
  ASSERT_TRUE(std::filesystem::copy_file(data / "INDIV2.DAT", work / "deep/PAF/INDIV2.DAT"));
  auto r = RunProcess({TAFEL_BIN, "datasets", "--root", work.path()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "[DataLocations]\r\nDataFileLocation=" + work.path() + "/deep/PAF/,4\r\n");
  // The search only prints the section in the form of the settings file; it must not create that
  // file.
  EXPECT_FALSE(std::filesystem::exists(work / "KINFOLD.INI"));
}

// The same family as a GEDCOM file, its individuals numbered by their xrefs.
constexpr char kFamilyGedcom[] =
    "0 HEAD\r\n1 CHAR ANSEL\r\n"
    "0 @I10@ INDI\r\n1 NAME ADAM JOHN /BAKER/\r\n1 SEX M\r\n1 BIRT\r\n2 DATE 3 FEB 1800\r\n"
    "2 PLAC VILLAGE, COUNTY A, , \r\n1 FAMS @F1@\r\n"
    "0 @I20@ INDI\r\n1 NAME EVE /COOK/\r\n1 SEX F\r\n1 BIRT\r\n2 DATE 1805\r\n1 FAMS @F1@\r\n"
    "0 @I30@ INDI\r\n1 NAME CARL /BAKER/\r\n1 SEX M\r\n1 BIRT\r\n2 DATE 1830\r\n1 FAMC @F1@\r\n"
    "0 @I40@ INDI\r\n1 NAME JOE /FOX/\r\n1 SEX M\r\n"
    "0 @F1@ FAM\r\n1 HUSB @I10@\r\n1 WIFE @I20@\r\n1 CHIL @I30@\r\n0 TRLR\r\n";

TEST_F(TafelGenerateTest, GedcomFilesAreDataSetsToo) {
  data.Write("Family.ged", kFamilyGedcom);
  const std::string file = data / "Family.ged";
  // The same text as from the PAF files, and it serves all three modes: FOX, the one person
  // outside the family, gives no line, so a walk from any relative ends with what the complete run
  // has.
  const std::string lines =
      "Z 2 Kinfold Generator and Editor\r\n"
      "B260 1800 1830 BAKER\\COUNTY A/COUNTY A\r\n"
      "C200 1805 1805 COOK\r\n"
      "W 05 Mar 1994\r\n";
  auto complete =
      RunProcess({TAFEL_BIN, "generate", "complete", "--dataset", file, "--not-added", "na.txt"},
                 work.path(), kFixedDate);
  ASSERT_EQ(complete.exit_code, 0) << complete.err;
  EXPECT_EQ(complete.out, lines);
  EXPECT_EQ(work.Read("na.txt"), "  FOX\r\n");
  auto up = RunProcess({TAFEL_BIN, "generate", "ancestors", "30", "--dataset", file}, work.path(),
                       kFixedDate);
  ASSERT_EQ(up.exit_code, 0) << up.err;
  EXPECT_EQ(up.out, lines);

  // The default DataSet of KINFOLD.INI may be a GEDCOM file.
  work.Write("KINFOLD.INI", "[DataLocations]\r\nDataFileLocation=" + file + "*,4\r\n");
  auto down = RunProcess({TAFEL_BIN, "generate", "descendants", "10"}, work.path(), kFixedDate);
  ASSERT_EQ(down.exit_code, 0) << down.err;
  EXPECT_EQ(down.out, lines);
  // The settings and the not-added list are the test's own, so they go first; after that an empty
  // folder shows that the commands left nothing behind.
  std::filesystem::remove(work / "KINFOLD.INI");
  std::filesystem::remove(work / "na.txt");
  EXPECT_TRUE(std::filesystem::is_empty(work.path()));

  auto person = RunProcess({TAFEL_BIN, "person", "30", "--dataset", file});
  ASSERT_EQ(person.exit_code, 0) << person.err;
  // The parents carry the numbers of their xrefs, 10 and 20, and not their positions in the file.
  EXPECT_EQ(person.out,
            "Surname=BAKER\n"
            "First Name=CARL\n"
            "Middle 1 Name=\n"
            "Middle 2 Name=\n"
            "Birth Date=1830\n"
            "Birth Place=\n"
            "Father=ADAM JOHN BAKER-10\n"
            "Mother=EVE COOK-20\n"
            "Spouse 1=\n"
            "Spouse 2=\n"
            "Spouse 3=\n");

  // The folder now holds the PAF files and Family.ged, so it gives two entries: the folder itself,
  // ending in a slash, and the GEDCOM file by its full path.
  auto datasets = RunProcess({TAFEL_BIN, "datasets", "--root", data.path()});
  ASSERT_EQ(datasets.exit_code, 0) << datasets.err;
  EXPECT_EQ(datasets.out, "[DataLocations]\r\nDataFileLocation=" + data.path() +
                              "/,4\r\nDataFileLocation=" + file + ",4\r\n");
}

// tafel person --name lists who bears a name, PAF and GEDCOM alike (the
// GEDCOM file numbers the same individuals 10, 20, 30).
TEST_F(TafelGenerateTest, PersonByNameListsTheIndividualsWhoseNamesStartSo) {
  data.Write("Family.ged", kFamilyGedcom);
  // A name is matched from its start without regard to letter case. What follows a comma is the
  // start of the given names, so "BAKER, c" leaves out ADAM and ",eve" searches by given name
  // alone. A comma between blanks names nothing and is a usage error, whereas a name nobody bears
  // ends with status 1.
  struct Case {
    std::string name;
    int exit_code;
    std::string paf, gedcom, err;
  } cases[] = {
      {"bak", 0,
       "      1  BAKER, ADAM JOHN                    1800  VILLAGE, COUNTY A\n"
       "      3  BAKER, CARL                         1830\n",
       "     10  BAKER, ADAM JOHN                    1800  VILLAGE, COUNTY A\n"
       "     30  BAKER, CARL                         1830\n",
       ""},
      {"BAKER, c", 0, "      3  BAKER, CARL                         1830\n",
       "     30  BAKER, CARL                         1830\n", ""},
      {",eve", 0, "      2  COOK, EVE                           1805\n",
       "     20  COOK, EVE                           1805\n", ""},
      {"Zed", 1, "", "", "tafel: No one is called Zed.\n"},
      {" , ", 2, "", "", "tafel: --name needs the start of a name\n"},
  };
  // Each case runs against both kinds of DataSet; the lists may differ in the record numbers
  // alone.
  for (const bool gedcom : {false, true}) {
    const std::string dataset = gedcom ? data / "Family.ged" : data.path();
    for (const Case& c : cases) {
      auto r = RunProcess({TAFEL_BIN, "person", "--name", c.name, "--dataset", dataset});
      EXPECT_EQ(r.exit_code, c.exit_code) << c.name << " " << dataset;
      EXPECT_EQ(r.out, gedcom ? c.gedcom : c.paf) << c.name << " " << dataset;
      // Just the start of standard error is compared, as more text may follow the message.
      EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.name;
    }
  }
  // A record number and --name together are refused as a usage error, even though no DataSet is
  // given.
  EXPECT_EQ(RunProcess({TAFEL_BIN, "person", "3", "--name", "BAKER"}).exit_code, 2);
}

TEST_F(TafelGenerateTest, AGedcomFileThatDoesNotReadIsOneLineOfError) {
  // The content is a line of a tafel, so the extension says GEDCOM while the file holds no
  // individual record.
  data.Write("tafel.ged", "B260 1800 1860 BAKER\r\n");
  const std::string bad = data / "tafel.ged";
  const std::string missing = data / "missing.ged";
  // 4294967296 is 2^32, one past the largest number a GEDCOM record may have. Its status is 2
  // although the file is unreadable as well, so the number has to be checked before the file is
  // read.
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  } cases[] = {
      {{"generate", "complete", "--dataset", bad},
       1,
       "tafel: cannot read " + bad + ": not a GEDCOM file with individual records\n"},
      {{"generate", "ancestors", "1", "--dataset", missing},
       1,
       "tafel: cannot read " + missing + ": No such file or directory\n"},
      {{"person", "1", "--dataset", bad},
       1,
       "tafel: cannot read " + bad + ": not a GEDCOM file with individual records\n"},
      {{"generate", "descendants", "4294967296", "--dataset", bad},
       2,
       "tafel: not a record number 0-4294967295: '4294967296'"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {TAFEL_BIN};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto r = RunProcess(argv, work.path());
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args[0] << " " << r.err;
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    // A failed command must leave standard output empty, so that no partial document can be taken
    // for a result.
    EXPECT_EQ(r.out, "");
  }
}

// A KINFOLD.INI that is a FIFO nothing writes to is said to be one, and the
// command goes on without a default instead of waiting for a writer.
TEST_F(TafelGenerateTest, ASettingsFileThatIsNotARegularFileIsSaidSoAndNotWaitedFor) {
  for (const char* kind : {"a FIFO", "a directory", "a link to an endless device"}) {
    SCOPED_TRACE(kind);
    // A new folder for each kind, because all three use the same name KINFOLD.INI.
    TempDir here;
    const std::string ini = here / "KINFOLD.INI";
    // The third character tells the kinds apart: F for the FIFO, d for the directory, l for the
    // link. A new kind or another wording has to keep that character distinct.
    if (kind[2] == 'F') {
      ASSERT_EQ(mkfifo(ini.c_str(), 0600), 0);
    } else if (kind[2] == 'd') {
      ASSERT_EQ(mkdir(ini.c_str(), 0700), 0);
    } else {
      // Reading /dev/zero never reaches an end, so a command that follows the link and reads to
      // the end of the file would not finish.
      ASSERT_EQ(symlink("/dev/zero", ini.c_str()), 0);
    }
    ExpectToldAndNotWaitedFor(here);
  }
}

// Runs each command with the folder as its current directory, where it meets the odd KINFOLD.INI.
// Without --dataset the message about the file comes first and then the failure for want of a
// default; with --dataset the command must succeed in spite of the file.
void TafelGenerateTest::ExpectToldAndNotWaitedFor(const TempDir& here) {
  const std::string told = "tafel: KINFOLD.INI is not a regular file\n";
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  } cases[] = {
      {{"generate", "complete"}, 1, told + "tafel: no default DataSet known"},
      {{"person", "3"}, 1, told + "tafel: no default DataSet known"},
      {{"generate", "complete", "--dataset", data.path()}, 0, ""},
  };
  for (const Case& c : cases) {
    // timeout(1) ends a command that waits, with status 124.
    std::vector<std::string> argv = {"/usr/bin/timeout", "20", TAFEL_BIN};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto r = RunProcess(argv, here.path(), kFixedDate);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args[0] << " " << r.err;
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
  }
}

TEST_F(TafelGenerateTest, ReportsFailuresAndUsageErrors) {
  TempDir empty;
  // Status 1 is for commands that were understood but could not be carried out, 2 for arguments
  // that make no valid command. The first case depends on the work folder having no KINFOLD.INI.
  // Without a GEDCOM file a number may go up to 65535, so 65536 is the first one refused.
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err_start;
  } cases[] = {
      {{"generate", "complete"}, 1, "tafel: no default DataSet known"},
      {{"generate", "complete", "--dataset", empty.path()},
       1,
       "tafel: cannot read " + empty.path() + "/INDIV2.DAT: No such file or directory\n"},
      {{"generate", "ancestors", "1", "--dataset", data.path(), "--into", "NONE.TT"},
       1,
       "tafel: cannot read NONE.TT: No such file or directory\n"},
      {{"person", "1", "--dataset", empty.path()}, 1, "tafel: cannot read " + empty.path()},
      {{"generate"}, 2, "tafel: generate needs complete"},
      {{"generate", "sideways"}, 2, "tafel: unexpected argument 'sideways'\nusage:"},
      {{"generate", "ancestors"}, 2, "tafel: ancestors needs a record number\nusage:"},
      {{"generate", "descendants", "65536"}, 2, "tafel: not a record number 0-65535: '65536'"},
      {{"generate", "descendants", "12a"}, 2, "tafel: not a record number"},
      {{"generate", "complete", "-o"}, 2, "tafel: -o needs a file name\nusage:"},
      {{"person"}, 2, "tafel: person needs"},
      {{"person", "3x", "--dataset", data.path()}, 2, "tafel: not a record number: '3x'"},
      {{"person", "", "--dataset", data.path()}, 2, "tafel: not a record number: ''"},
      {{"person", "-3", "--dataset", data.path()}, 2, "tafel: not a record number: '-3'"},
      {{"datasets", "--root"}, 2, "tafel: unexpected argument '--root'"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {TAFEL_BIN};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto r = RunProcess(argv, work.path());
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args[0] << " " << r.err;
    // The expected text is only the beginning of the message, which lets a usage text follow
    // without being repeated here.
    EXPECT_EQ(r.err.substr(0, c.err_start.size()), c.err_start);
    // Usage errors and failed reads must leave the folder as free of work files as a successful
    // run does.
    EXPECT_TRUE(NoWorkFilesLeft());
  }
}

}  // namespace
}  // namespace kinfold
