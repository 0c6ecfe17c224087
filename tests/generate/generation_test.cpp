/*
 * Runs complete, ancestor and descendant generation over small PAF databases and checks the lines,
 * the surnames left out and the order in which individuals were queued. Tests of the walks build a
 * PafBuilder and pass it to RunWalk, which writes it to a temporary folder, calls Generate and
 * decodes the queue file the run left behind. Tests of document contents, progress, failures and
 * leftover files call the runs directly, because they need to keep the document or the folder
 * between calls. Add numbers individuals in call order from 1, and marriages, start numbers and
 * expected queues all rely on that numbering.
 */
#include "generate/generation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/paf_builder.h"
#include "support/temp_dir.h"

namespace kinfold {
namespace {

using testing::MakePafDate;
using testing::PafBuilder;
using testing::TempDir;
using Lines = std::vector<std::string>;

using Mode = GenerationKind;

// What one run produced. The queue is in the order of the walk and does not hold the start
// individual; after a complete run it is empty, because RunWalk reads no queue file for that mode.
struct RunResult {
  Lines lines;
  Lines not_added;
  std::vector<Rin> queue;  // the work file's records
};

// Decodes a queue file as two-byte numbers, low byte first: the bytes 60 EA (hex) give 0x60 + 0xEA
// * 256 = 60000. Empty input gives an empty list.
std::vector<Rin> QueueRecords(const std::string& bytes) {
  std::vector<Rin> rins;
  // Testing i + 1 keeps the second read inside the string, so an odd last byte is ignored.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // Where char is signed, a byte of 0x80 or more would be negative and its sign bits would spoil
    // the combined number, so both bytes go through unsigned char first.
    rins.push_back(static_cast<Rin>(static_cast<unsigned char>(bytes[i]) |
                                    static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return rins;
}

// Writes the builder to a fresh folder, runs one mode into an empty document and gathers
// everything a test compares. The start only matters for the two walks, so complete runs leave it
// at 0. Failures are reported with EXPECT, since the ASSERT macros cannot be used in a function
// that returns a value.
RunResult RunWalk(const PafBuilder& b, Mode mode, Rin start = 0) {
  TempDir data, work;
  EXPECT_TRUE(b.WriteTo(data.path()).ok());
  TafelDocument doc;
  const Status s = Generate(mode, data.path(), start, doc, {}, {work.path()});
  EXPECT_TRUE(s.ok()) << s.error().Describe();
  RunResult r{doc.Lines().ToVector(), doc.NotAddedEntries().ToVector(), {}};
  // The two walks leave their queues under different names, so the mode decides which file is
  // read. This has to happen after Generate and while the work folder is still in scope.
  if (mode == Mode::kAncestors) r.queue = QueueRecords(work.Read("EOL.DAT"));
  if (mode == Mode::kDescendants) r.queue = QueueRecords(work.Read("DEC.DAT"));
  return r;
}

// Three generations of a few families:
//   1 ADAM BAKER x 2 EVE COOK      -> 3 CARL BAKER, 4 DORA BAKER
//   3 CARL BAKER x 5 FAY DUNN      -> 6 GUS BAKER
//   7 HAL EVANS x 4 DORA BAKER     -> 8 IVY EVANS
//   11 KIM GRAY x 4 DORA BAKER     -> 12 LEO GRAY  (Dora's second marriage)
//   6 GUS BAKER x (no wife)        -> 10 (no surname)
//   9 JOE FOX, unrelated
// Place level 1 is never used by generation.
PafBuilder Families() {
  // The order of the Add calls fixes the numbers in the table above: Adam is 1 and Leo is 12. A
  // new individual belongs at the end, or the marriages below and the expected queues stop
  // matching.
  PafBuilder b;
  b.Add({.surname = "BAKER",
         .given = {"ADAM"},
         .sex = 'M',
         .birth = MakePafDate(1800, 2, 3),
         .place = {"VILLAGE", "COUNTY A", "STATE X"}});
  b.Add({.surname = "COOK",
         .given = {"EVE"},
         .sex = 'F',
         .birth = MakePafDate(1805, 0, 0, DateQualifier::kAbout),
         .place = {"TOWN", "COUNTY B"}});
  // Carl has no third place level while Adam does. That difference is what lets the tests tell the
  // earliest place of a surname from its latest.
  b.Add({.surname = "BAKER",
         .given = {"CARL"},
         .sex = 'M',
         .birth = MakePafDate(1830),
         .place = {"VILLAGE", "COUNTY A"}});
  b.Add({.surname = "BAKER", .given = {"DORA"}, .sex = 'F', .birth = MakePafDate(1832)});
  b.Add({.surname = "DUNN",
         .given = {"FAY"},
         .sex = 'F',
         .birth = MakePafDate(1831),
         .place = {"", "COUNTY C"}});
  b.Add({.surname = "BAKER", .given = {"GUS"}, .sex = 'M', .birth = MakePafDate(1860)});
  b.Add({.surname = "EVANS", .given = {"HAL"}, .sex = 'M'});
  // A place with nothing beyond level 1 and no birth year: Ivy must count as having no data at
  // all.
  b.Add({.surname = "EVANS", .given = {"IVY"}, .sex = 'F', .place = {"HAMLET"}});
  b.Add({.surname = "FOX", .given = {"JOE"}, .sex = 'M'});
  // Has a year but no surname, so a run that reaches this individual must produce nothing for it,
  // not even an entry in the not-added list.
  b.Add({.given = {"NONAME"}, .sex = 'M', .birth = MakePafDate(1890)});
  b.Add({.surname = "GRAY",
         .given = {"KIM"},
         .sex = 'M',
         .birth = MakePafDate(1829),
         .place = {"", "COUNTY D"}});
  b.Add({.surname = "GRAY",
         .given = {"LEO"},
         .sex = 'M',
         .birth = MakePafDate(1858, 0, 0, DateQualifier::kBefore),
         .place = {"", "COUNTY D"}});
  // The arguments are husband, wife and children, with 0 for a missing spouse. Dora's marriage to
  // Hal is added before the one to Kim, and the descendant walk is expected to meet her children
  // in that order, 8 before 12.
  b.AddMarriage(1, 2, {3, 4});
  b.AddMarriage(3, 5, {6});
  b.AddMarriage(7, 4, {8});
  b.AddMarriage(11, 4, {12});
  b.AddMarriage(6, 0, {10});
  return b;
}

TEST(Generation, CompleteRunEntersEveryIndividualWithASurname) {
  const RunResult r = RunWalk(Families(), Mode::kComplete);
  // A line joins everyone of one surname: the code, first and last year, then the place of the
  // earliest and of the latest individual who has one. For BAKER the years run from Adam's 1800 to
  // Gus's 1860. Gus and Dora have no place, so the second place is Carl's from 1830. Qualifiers do
  // not change a year: Eve's "about 1805" counts as 1805 and Leo's "before 1858" as 1858.
  EXPECT_EQ(r.lines, (Lines{
                         "B260 1800 1860 BAKER\\COUNTY A, STATE X/COUNTY A",
                         "C200 1805 1805 COOK\\COUNTY B/COUNTY B",
                         "D500 1831 1831 DUNN\\COUNTY C/COUNTY C",
                         "G600 1829 1858 GRAY\\COUNTY D/COUNTY D",
                     }));
  // Ivy's place has level 1 only, which generation does not use.
  EXPECT_EQ(r.not_added, (Lines{"  EVANS", "  FOX"}));
}

TEST(Generation, AncestorRunVisitsFatherBeforeMotherGenerationByGeneration) {
  const RunResult r = RunWalk(Families(), Mode::kAncestors, 12);
  // Of the Bakers, only Dora and Adam are ancestors of Leo, so the last year is Dora's 1832. She
  // has no place, and Adam's therefore stands on both sides of the slash.
  EXPECT_EQ(r.lines, (Lines{
                         "B260 1800 1832 BAKER\\COUNTY A, STATE X/COUNTY A, STATE X",
                         "C200 1805 1805 COOK\\COUNTY B/COUNTY B",
                         "G600 1829 1858 GRAY\\COUNTY D/COUNTY D",
                     }));
  EXPECT_EQ(r.not_added, Lines{});
  // Leo's parents 11 and 4 come first. Kim has no parents, so the next generation is Dora's: 1,
  // then 2.
  EXPECT_EQ(r.queue, (std::vector<Rin>{11, 4, 1, 2}));
}

TEST(Generation, DescendantRunEntersDescendantsAndTheirSpouses) {
  const RunResult r = RunWalk(Families(), Mode::kDescendants, 1);
  EXPECT_EQ(r.lines, (Lines{
                         "B260 1800 1860 BAKER\\COUNTY A, STATE X/COUNTY A",
                         "C200 1805 1805 COOK\\COUNTY B/COUNTY B",
                         "D500 1831 1831 DUNN\\COUNTY C/COUNTY C",
                         "G600 1829 1858 GRAY\\COUNTY D/COUNTY D",
                     }));
  // Hal Evans (a spouse) and Ivy have no data; the child without a surname
  // gives neither a line nor an entry.
  EXPECT_EQ(r.not_added, Lines{"  EVANS"});
  // Generation by generation: Adam's children 3 and 4, then Carl's 6 and Dora's 8 and 12, then
  // Gus's 10. The spouses 2, 5, 7 and 11 are entered into lines but not queued, so their own
  // ancestors and other families are not followed.
  EXPECT_EQ(r.queue, (std::vector<Rin>{3, 4, 6, 8, 12, 10}));
}

// Small families for the rules of the descendant walk; each case names the
// start and the expected queue and lines.
TEST(Generation, DescendantWalkRules) {
  struct Case {
    std::string name;
    PafBuilder builder;
    Rin start;
    std::vector<Rin> queue;
    Lines lines;
  };
  std::vector<Case> cases;
  {
    PafBuilder b;
    b.Add({.surname = "ALONE", .sex = 'M', .birth = MakePafDate(1900)});
    cases.push_back({"no marriages: the start alone", b, 1, {}, {"A450 1900 1900 ALONE"}});
  }
  {
    // 1 ANN (F) x 2 BOB -> 4 ; 1 ANN x 3 CY -> 5, 6
    PafBuilder b;
    b.Add({.surname = "ANN", .sex = 'F', .birth = MakePafDate(1800)});
    b.Add({.surname = "BOB", .sex = 'M', .birth = MakePafDate(1790)});
    b.Add({.surname = "CY", .sex = 'M', .birth = MakePafDate(1795)});
    b.Add({.surname = "KID", .birth = MakePafDate(1820)});
    b.Add({.surname = "KID", .birth = MakePafDate(1830)});
    // Born before the child added just above it. The expected queue {4, 5, 6} shows that siblings
    // follow the chain of links and are not sorted by year, while the KID line still takes the
    // lowest and highest year, 1820 and 1830.
    b.Add({.surname = "KID", .birth = MakePafDate(1825)});
    b.AddMarriage(2, 1, {4});
    b.AddMarriage(3, 1, {5, 6});
    cases.push_back(
        {"a woman with two marriages: both husbands, children of the first first",
         b,
         1,
         {4, 5, 6},
         {"A500 1800 1800 ANN", "B100 1790 1790 BOB", "C000 1795 1795 CY", "K300 1820 1830 KID"}});
  }
  {
    PafBuilder b;
    b.Add({.surname = "PAT", .sex = 'U', .birth = MakePafDate(1800)});
    b.Add({.surname = "SPOUSE", .sex = 'F', .birth = MakePafDate(1801)});
    b.Add({.surname = "SPOUSE", .sex = 'F', .birth = MakePafDate(1802)});
    b.Add({.surname = "KID", .birth = MakePafDate(1820)});
    b.Add({.surname = "LATE", .birth = MakePafDate(1830)});
    b.AddMarriage(1, 2, {4});
    b.AddMarriage(1, 3, {5});
    // Without a known sex the walk cannot tell which side of a marriage is the spouse. The missing
    // SPOUSE line shows that neither wife was entered, and the missing LATE line that the second
    // marriage was not followed.
    cases.push_back({"unknown sex: no spouse and only the first marriage",
                     b,
                     1,
                     {4},
                     {"K300 1820 1820 KID", "P300 1800 1800 PAT"}});
  }
  {
    PafBuilder b;
    b.Add({.surname = "MOM", .sex = 'F', .birth = MakePafDate(1800)});
    b.Add({.surname = "KID", .birth = MakePafDate(1820)});
    b.AddMarriage(0, 1, {2});
    cases.push_back({"a marriage without a husband: children queued, no husband",
                     b,
                     1,
                     {2},
                     {"K300 1820 1820 KID", "M500 1800 1800 MOM"}});
  }
  {
    PafBuilder b;
    // Year and level 2 place are both given, so the missing surname is the one reason for getting
    // no line.
    b.Add({.sex = 'M', .birth = MakePafDate(1800), .place = {"", "SOMEWHERE"}});
    cases.push_back({"a start without a surname gives nothing", b, 1, {}, {}});
  }
  {
    // Cousins 5 and 6 married: their child 7 is reached from both parents
    // and queued once; each of the two is entered again as the other's spouse.
    PafBuilder b;
    b.Add({.surname = "ROOT", .sex = 'M', .birth = MakePafDate(1700)});
    b.Add({.surname = "AA", .sex = 'M', .birth = MakePafDate(1730)});
    b.Add({.surname = "AA", .sex = 'F', .birth = MakePafDate(1732)});
    b.Add({.surname = "IN", .sex = 'F', .birth = MakePafDate(1735)});
    b.Add({.surname = "AA", .sex = 'M', .birth = MakePafDate(1760)});
    b.Add({.surname = "BB", .sex = 'F', .birth = MakePafDate(1762)});
    b.Add({.surname = "AA", .sex = 'M', .birth = MakePafDate(1790)});
    b.Add({.surname = "IN2", .sex = 'M', .birth = MakePafDate(1733)});
    b.AddMarriage(1, 0, {2, 3});
    b.AddMarriage(2, 4, {5});
    b.AddMarriage(8, 3, {6});
    b.AddMarriage(5, 6, {7});
    // The AA line joins 2, 3, 5 and 7, hence 1730 to 1790. IN2 stands before IN because lines of
    // the same code are ordered by year before surname: 1733 comes before 1735.
    cases.push_back({"children of cousins who married are queued once",
                     b,
                     1,
                     {2, 3, 5, 6, 7},
                     {"A000 1730 1790 AA", "B100 1762 1762 BB", "I500 1733 1733 IN2",
                      "I500 1735 1735 IN", "R300 1700 1700 ROOT"}});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = RunWalk(c.builder, Mode::kDescendants, c.start);
    EXPECT_EQ(r.queue, c.queue);
    EXPECT_EQ(r.lines, c.lines);
    // Each surnamed individual in these cases has a birth year, so nothing may land in the
    // not-added list.
    EXPECT_EQ(r.not_added, Lines{});
  }
}

// Damaged links: each run must end, queue each Rin once and give the lines
// of the individuals reached.
TEST(Generation, LinkCyclesEnd) {
  struct Case {
    std::string name;
    PafBuilder builder;
    Mode mode;
    Rin start;
    std::vector<Rin> queue;
    Lines lines;
  };
  std::vector<Case> cases;
  {
    // 1 is his own father; 2 is the mother.
    PafBuilder b;
    b.Add({.surname = "SELF", .sex = 'M', .birth = MakePafDate(1800)});
    b.Add({.surname = "MA", .sex = 'F', .birth = MakePafDate(1780)});
    b.AddMarriage(1, 2, {1});
    // The father is the start itself, which counts as already met, so only the mother is queued.
    // In the descendant case below the same link makes 1 his own child: nothing is queued and MA
    // is entered as his wife.
    cases.push_back(
        {"own father", b, Mode::kAncestors, 1, {2}, {"M000 1780 1780 MA", "S410 1800 1800 SELF"}});
    cases.push_back(
        {"own child", b, Mode::kDescendants, 1, {}, {"M000 1780 1780 MA", "S410 1800 1800 SELF"}});
  }
  {
    // 1 x 2 -> 3; 3 x 4 -> 1: a loop over two generations.
    PafBuilder b;
    b.Add({.surname = "A", .sex = 'M', .birth = MakePafDate(1800)});
    b.Add({.surname = "B", .sex = 'F', .birth = MakePafDate(1801)});
    b.Add({.surname = "C", .sex = 'M', .birth = MakePafDate(1820)});
    b.Add({.surname = "D", .sex = 'F', .birth = MakePafDate(1821)});
    b.AddMarriage(1, 2, {3});
    b.AddMarriage(3, 4, {1});
    // From 1 the parents are 3 and 4. The parents of 3 are 1 and 2, of whom 1 is the start and is
    // skipped, which leaves {3, 4, 2}.
    cases.push_back(
        {"grandparent loop, ancestors",
         b,
         Mode::kAncestors,
         1,
         {3, 4, 2},
         {"A000 1800 1800 A", "B000 1801 1801 B", "C000 1820 1820 C", "D000 1821 1821 D"}});
    // Downwards, 3 is the child of 1 and its own child is 1 again, so the queue stops at {3}. B
    // and D still get lines as the wives.
    cases.push_back(
        {"grandparent loop, descendants",
         b,
         Mode::kDescendants,
         1,
         {3},
         {"A000 1800 1800 A", "B000 1801 1801 B", "C000 1820 1820 C", "D000 1821 1821 D"}});
  }
  {
    // A sibling chain 2 -> 3 -> 2.
    PafBuilder b;
    b.Add({.surname = "P", .sex = 'M', .birth = MakePafDate(1800)});
    b.Add({.surname = "K", .birth = MakePafDate(1820)});
    b.Add({.surname = "K", .birth = MakePafDate(1822)});
    b.AddMarriage(1, 0, {2, 3});
    // Set by hand after AddMarriage has linked the children, to close the chain into a loop.
    b.Individual(3).next_sibling = 2;
    cases.push_back({"sibling chain loop",
                     b,
                     Mode::kDescendants,
                     1,
                     {2, 3},
                     {"K000 1820 1822 K", "P000 1800 1800 P"}});
  }
  {
    // A sibling chain that passes the start individual goes on past it.
    PafBuilder b;
    b.Add({.surname = "P", .sex = 'M', .birth = MakePafDate(1800)});
    b.Add({.surname = "K", .birth = MakePafDate(1820)});
    b.Add({.surname = "K", .birth = MakePafDate(1822)});
    // Here 1 is listed among its own children. Meeting a known individual must skip that one
    // without ending the chain; otherwise 3 would be lost and the K line would end at 1820 instead
    // of 1822.
    b.AddMarriage(1, 0, {2, 1, 3});
    cases.push_back({"chain passing a queued child",
                     b,
                     Mode::kDescendants,
                     1,
                     {2, 3},
                     {"K000 1820 1822 K", "P000 1800 1800 P"}});
  }
  {
    // A man's marriage chain 1 -> 2 -> 1.
    PafBuilder b;
    b.Add({.surname = "H", .sex = 'M', .birth = MakePafDate(1800)});
    b.Add({.surname = "W", .sex = 'F', .birth = MakePafDate(1801)});
    b.Add({.surname = "W", .sex = 'F', .birth = MakePafDate(1805)});
    b.AddMarriage(1, 2);
    b.AddMarriage(1, 3);
    // Sends the second marriage back to the first. Both wives must still be entered, which gives
    // the W line its range of 1801 to 1805, and with no children the queue stays empty.
    b.Marriage(2).husband_next = 1;
    cases.push_back({"marriage chain loop",
                     b,
                     Mode::kDescendants,
                     1,
                     {},
                     {"H000 1800 1800 H", "W000 1801 1805 W"}});
  }
  {
    // Links past the ends of the files read as empty records.
    PafBuilder b;
    b.Add({.surname = "EDGE", .sex = 'F', .birth = MakePafDate(1800)});
    b.AddMarriage(0, 1);
    b.Marriage(1).first_child = 60000;  // INDIV2.DAT has two slots
    b.Marriage(1).wife_next = 9999;     // MARR2.DAT has two
    b.Individual(1).parents_marriage = 65535;
    cases.push_back(
        {"links past the end, ancestors", b, Mode::kAncestors, 1, {}, {"E320 1800 1800 EDGE"}});
    // A child is queued before its record is looked at, so 60000 appears in the queue. Its record
    // then reads as empty, has no surname and adds no line. In the ancestor case the marriage
    // itself reads as empty, so there are no parents to queue.
    cases.push_back({"links past the end, descendants",
                     b,
                     Mode::kDescendants,
                     1,
                     {60000},
                     {"E320 1800 1800 EDGE"}});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = RunWalk(c.builder, c.mode, c.start);
    EXPECT_EQ(r.queue, c.queue);
    EXPECT_EQ(r.lines, c.lines);
  }
}

TEST(Generation, AnAncestorReachedThroughBothParentsIsQueuedOnce) {
  // 5 and 6 are cousins: both descend from 1 x 2. Their child 7.
  PafBuilder b;
  for (int i = 1; i <= 7; ++i) {
    // Surnames run from NB to NH and differ for each individual, so each one reached has a line of
    // its own. Odd numbers are men and even ones women, which fits their places in the marriages
    // below.
    b.Add({.surname = "N" + std::string(1, static_cast<char>('A' + i)),
           .sex = i % 2 ? 'M' : 'F',
           .birth = MakePafDate(1700 + 20 * i)});
  }
  b.AddMarriage(1, 2, {3, 4});
  b.AddMarriage(3, 0, {5});
  b.AddMarriage(0, 4, {6});
  b.AddMarriage(5, 6, {7});
  const RunResult r = RunWalk(b, Mode::kAncestors, 7);
  // Individuals 3 and 4 are brother and sister, so 1 and 2 are reached through each of them; the
  // second time they must not be queued again.
  EXPECT_EQ(r.queue, (std::vector<Rin>{5, 6, 3, 4, 1, 2}));
  EXPECT_EQ(r.lines.size(), 7u);
}

TEST(Generation, StartRinsAbove32767AreUnsignedAndQueuesPass32767) {
  PafBuilder b;
  // 65535 is the highest number that fits in 16 bits and would turn into -1 if it were read as
  // signed.
  const Rin top = b.AddAt(65535, {.surname = "TOP", .sex = 'M', .birth = MakePafDate(1700)});
  const MarriageLink m = b.AddMarriage(top, 0);
  for (int i = 1; i <= 40000; ++i) {
    // The last child has a surname of its own, so the LAST line proves that the walk got to the
    // end of the 40000 children and did not stop at 32767.
    b.AddAt(static_cast<Rin>(i),
            {.surname = i == 40000 ? "LAST" : "KID", .birth = MakePafDate(1750)});
    b.AddChild(m, static_cast<Rin>(i));
  }
  const RunResult down = RunWalk(b, Mode::kDescendants, 65535);
  EXPECT_EQ(down.queue.size(), 40000u);
  EXPECT_EQ(down.queue.back(), 40000);
  EXPECT_EQ(down.lines, (Lines{"K300 1750 1750 KID", "L230 1750 1750 LAST", "T100 1700 1700 TOP"}));
  // Starts above 32767 as well, and the single parent queued must come back from the file as
  // 65535.
  const RunResult up = RunWalk(b, Mode::kAncestors, 39999);
  EXPECT_EQ(up.queue, std::vector<Rin>{65535});
}

TEST(Generation, RunsKeepEarlierLinesAndRefillTheNotAddedList) {
  TempDir data, work;
  ASSERT_TRUE(Families().WriteTo(data.path()).ok());
  TafelDocument doc;
  doc.AddLine("A000 1700 1700 AARON");
  doc.AddNotAdded("  OLD");
  ASSERT_TRUE(GenerateComplete(data.path(), doc, {}, {work.path()}).ok());
  // The AARON line plus the four surnames of the family. The "  OLD" entry is gone because a
  // successful run replaces the not-added list, while it adds to the lines.
  ASSERT_EQ(doc.LineCount(), 5u);
  EXPECT_EQ(doc.Line(0), "A000 1700 1700 AARON");
  EXPECT_EQ(doc.NotAddedEntries(), (Lines{"  EVANS", "  FOX"}));
  // The same run again finds only lines that are there already.
  const Lines after_first = doc.Lines().ToVector();
  // Emptied first, so that the entries checked below must come from the second run and cannot be
  // left over from the first.
  doc.ClearNotAdded();
  ASSERT_TRUE(GenerateComplete(data.path(), doc, {}, {work.path()}).ok());
  EXPECT_EQ(doc.Lines(), after_first);
  EXPECT_EQ(doc.NotAddedEntries(), (Lines{"  EVANS", "  FOX"}));
  // A descendant run of DORA BAKER: her own line differs from the complete
  // run's and is added; the GRAY line is the same and is not added again.
  ASSERT_TRUE(GenerateDescendants(data.path(), 4, doc, {}, {work.path()}).ok());
  EXPECT_EQ(
      doc.Lines(),
      (Lines{"A000 1700 1700 AARON", "B260 1800 1860 BAKER\\COUNTY A, STATE X/COUNTY A",
             "B260 1832 1832 BAKER", "C200 1805 1805 COOK\\COUNTY B/COUNTY B",
             "D500 1831 1831 DUNN\\COUNTY C/COUNTY C", "G600 1829 1858 GRAY\\COUNTY D/COUNTY D"}));
  // FOX has disappeared because Joe is not reached from Dora: the list describes the latest run
  // alone.
  EXPECT_EQ(doc.NotAddedEntries(), Lines{"  EVANS"});
}

TEST(Generation, ACompleteRunOfAnEmptyDatabaseAddsNothing) {
  TempDir data, work;
  // Files of zero length are a valid, empty database, unlike missing ones, which are an error. No
  // MARR2.DAT is written, since a complete run does not need it.
  data.Write("INDIV2.DAT", "");
  data.Write("NAME2.DAT", "");
  TafelDocument doc;
  Lines progress;
  ASSERT_TRUE(GenerateComplete(data.path(), doc,
                               [&](std::string_view t) { progress.emplace_back(t); }, {work.path()})
                  .ok());
  EXPECT_EQ(doc.LineCount(), 0u);
  EXPECT_EQ(doc.NotAddedCount(), 0u);
  EXPECT_TRUE(progress.empty());
}

TEST(Generation, ProgressTextsCountRecordsReadAndRowsProcessed) {
  PafBuilder b;
  b.Add({.surname = "ONE"});
  b.Add({.surname = "TWO"});
  b.AddMarriage(1, 0, {2});
  TempDir data, work;
  ASSERT_TRUE(b.WriteTo(data.path()).ok());
  auto progress_of = [&](Mode mode) {
    TafelDocument doc;
    Lines progress;
    // Builds a string from each text, because a string_view does not own its characters and the
    // list is compared after the run has ended.
    auto sink = [&](std::string_view t) { progress.emplace_back(t); };
    const Status s = mode == Mode::kComplete
                         ? GenerateComplete(data.path(), doc, sink, {work.path()})
                         : GenerateDescendants(data.path(), 1, doc, sink, {work.path()});
    EXPECT_TRUE(s.ok());
    return progress;
  };
  // Reading and processing are counted separately: for these two individuals there are three
  // reading texts but two processing texts.
  EXPECT_EQ(progress_of(Mode::kComplete),
            (Lines{"Please wait Reading Record 1...", "Please wait Reading Record 2...",
                   "Please wait Reading Record 3...", "Please wait Processing Record 1...",
                   "Please wait Processing Record 2..."}));
  // The descendant run has no reading phase. Its count starts at 0 and shows 1 twice, so a text is
  // not always a new number.
  EXPECT_EQ(progress_of(Mode::kDescendants),
            (Lines{"Please wait Processing Record 0...", "Please wait Processing Record 1...",
                   "Please wait Processing Record 1...", "Please wait Processing Record 2..."}));
}

TEST(Generation, MissingFilesLeaveTheDocumentAsItWas) {
  PafBuilder b;
  b.Add({.surname = "SOLO", .birth = MakePafDate(1900)});
  TempDir data, work;
  // MARR2.DAT is left out on purpose: both walks need it and must fail before they touch the
  // document.
  data.Write("INDIV2.DAT", b.IndividualBytes());
  data.Write("NAME2.DAT", b.NameBytes());
  TafelDocument doc;
  doc.AddLine("A000 1700 1700 AARON");
  doc.AddNotAdded("  OLD");
  for (Mode mode : {Mode::kAncestors, Mode::kDescendants}) {
    const Status s = mode == Mode::kAncestors
                         ? GenerateAncestors(data.path(), 1, doc, {}, {work.path()})
                         : GenerateDescendants(data.path(), 1, doc, {}, {work.path()});
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().Describe(),
              "cannot read " + data.path() + "/MARR2.DAT: No such file or directory");
  }
  TempDir empty;
  const Status s = GenerateComplete(empty.path(), doc, {}, {work.path()});
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().Describe(),
            "cannot read " + empty.path() + "/INDIV2.DAT: No such file or directory");
  // One document goes through all three failed runs, so a change made by any of them would show
  // here.
  EXPECT_EQ(doc.Lines(), Lines{"A000 1700 1700 AARON"});
  EXPECT_EQ(doc.NotAddedEntries(), Lines{"  OLD"});
}

// Nothing reads the work files: one that cannot be written or deleted (here
// a folder in its place) does not stop a run, and a run that keeps none
// leaves files of those names alone.
TEST(Generation, WorkFilesThatCannotBeWrittenOrAreNotKeptDoNotChangeTheRun) {
  TempDir data;
  ASSERT_TRUE(Families().WriteTo(data.path()).ok());
  const Lines complete = RunWalk(Families(), Mode::kComplete).lines;
  const Lines ancestors = RunWalk(Families(), Mode::kAncestors, 6).lines;
  const Lines descendants = RunWalk(Families(), Mode::kDescendants, 1).lines;
  // Guards the comparisons below, which would prove nothing if the reference lines were empty.
  ASSERT_FALSE(ancestors.empty());
  ASSERT_FALSE(descendants.empty());

  TempDir blocked;
  for (const char* name : {"Tafel.Idx", "DEC.DAT", "EOL.DAT"}) {
    std::filesystem::create_directory(blocked / name);
  }
  TempDir users;
  for (const char* name : {"tafel.idx", "dec.dat", "Eol.Dat"}) users.Write(name, "mine");
  // The second member says whether work files are kept. The first setup tries to write them where
  // folders block the names; the second keeps none in a folder that already holds files of those
  // names in other spellings.
  for (const WorkFiles& work : {WorkFiles{blocked.path(), true}, WorkFiles{users.path(), false}}) {
    // A document for each run, since runs add to the lines already there and a shared one would
    // mix the results.
    TafelDocument a, b, c;
    Status s = GenerateComplete(data.path(), a, {}, work);
    EXPECT_TRUE(s.ok()) << s.error().Describe();
    s = GenerateAncestors(data.path(), 6, b, {}, work);
    EXPECT_TRUE(s.ok()) << s.error().Describe();
    s = GenerateDescendants(data.path(), 1, c, {}, work);
    EXPECT_TRUE(s.ok()) << s.error().Describe();
    EXPECT_EQ(a.Lines(), complete) << work.directory;
    EXPECT_EQ(b.Lines(), ancestors) << work.directory;
    EXPECT_EQ(c.Lines(), descendants) << work.directory;
  }
  for (const char* name : {"tafel.idx", "dec.dat", "Eol.Dat"}) {
    EXPECT_EQ(users.Read(name), "mine") << name;
  }
  // Counts the entries as well, because where file names are case-sensitive a stray DEC.DAT could
  // appear beside dec.dat without changing its text.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(users.path()),
                          std::filesystem::directory_iterator()),
            3);
}

TEST(Generation, WorkFilesStayAfterARunUntilRemoved) {
  TempDir data, work;
  ASSERT_TRUE(Families().WriteTo(data.path()).ok());
  TafelDocument doc;
  work.Write("dec.dat", "\x05\x00\x05\x00");  // an old queue, spelled in lower case
  work.Write("Tafel.Idx", "old table");
  // Leo has no children and Adam no parents, so both runs have nothing to queue. The descendant
  // queue file must still be there after the ancestor run that follows.
  ASSERT_TRUE(GenerateDescendants(data.path(), 12, doc, {}, {work.path()}).ok());
  ASSERT_TRUE(GenerateAncestors(data.path(), 1, doc, {}, {work.path()}).ok());
  EXPECT_FALSE(std::filesystem::exists(work / "Tafel.Idx"));
  // The old queue went; the new one is spelled as the program spells it and
  // is empty, since Leo has no children.
  EXPECT_FALSE(std::filesystem::exists(work / "dec.dat"));
  EXPECT_EQ(work.Read("DEC.DAT"), "");
  // Confirms that the empty text above comes from a file that exists.
  EXPECT_TRUE(std::filesystem::exists(work / "DEC.DAT"));
  EXPECT_TRUE(std::filesystem::exists(work / "EOL.DAT"));

  ASSERT_TRUE(RemoveWorkFiles({work.path()}).ok());
  EXPECT_TRUE(std::filesystem::is_empty(work.path()));
  EXPECT_TRUE(RemoveWorkFiles({work.path()}).ok());  // nothing left is no error
}

}  // namespace
}  // namespace kinfold
