/*
 * Feeds rows of surname, year and place into a SurnameTable and checks what comes out, both as
 * groups and as finished tafel lines. Assemble carries the table cases from rows through
 * AssembleGroups to two lists: lines for surnames with a year or place, and not-added entries for
 * the rest. WalkedInIndexOrder is a second, plain computation of the same groups, which random
 * rows are compared against. The last test adds the result to a TafelDocument that already holds
 * lines and entries.
 */
#include "generate/surname_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "host/lines.h"

namespace kinfold {
namespace {

struct TableRow {
  std::string surname;
  int year;
  std::string place;
};

// Rows go in exactly as listed, since equal years are told apart by the order of adding. The empty
// second argument of AssembleGroups means no progress callback.
AssembledLines Assemble(const std::vector<TableRow>& rows, bool blank_surname_not_added) {
  SurnameTable table;
  for (const TableRow& r : rows) table.AddTableRow(r.surname, r.year, r.place);
  return AssembleGroups(table, {}, blank_surname_not_added);
}

using Lines = std::vector<std::string>;

TEST(AssembleTafelLines, GroupsRowsBySurnameIntoLinesAndNotAddedEntries) {
  // A first place follows a backslash and a last place a slash; a blank place drops its mark as
  // well, so the first place blank and the last P1 give SMITH/P1. Entries of not_added begin with
  // two spaces.
  struct Case {
    std::string name;
    std::vector<TableRow> rows;
    Lines lines;
    Lines not_added;
  } cases[] = {
      {"empty table", {}, {}, {}},
      {"one surname closes the group left open at the end",
       {{"SMITH", 1850, "P1"}},
       {"S530 1850 1850 SMITH\\P1/P1"},
       {}},
      {"earliest known year, latest year, first place of the earliest, last non-blank place",
       {{"SMITH", 0, ""}, {"SMITH", 1820, "P1"}, {"SMITH", 1850, ""}, {"SMITH", 1901, "P2"}},
       {"S530 1820 1901 SMITH\\P1/P2"},
       {}},
      {"rows come back by year, whatever order they were added in",
       {{"SMITH", 1901, "P2"}, {"SMITH", 1850, ""}, {"SMITH", 1820, "P1"}, {"SMITH", 0, ""}},
       {"S530 1820 1901 SMITH\\P1/P2"},
       {}},
      {"no year: the first place is the last row's, here blank",
       {{"SMITH", 0, "P1"}, {"SMITH", 0, ""}},
       {"S530 0000 0000 SMITH/P1"},
       {}},
      {"places but no year", {{"SMITH", 0, "P1"}}, {"S530 0000 0000 SMITH\\P1/P1"}, {}},
      {"a surname without any year or place is not added",
       {{"JONES", 0, ""}, {"JONES", 0, "  "}},
       {},
       {"  JONES"}},
      {"one dated individual and one without anything",
       {{"SMITH", 1820, "P1"}, {"SMITH", 0, ""}},
       {"S530 1820 1820 SMITH\\P1/P1"},
       {}},
      {"rows equal in surname and year keep the order they were added in",
       {{"KAY", 1800, "FIRST"}, {"KAY", 1800, "SECOND"}},
       {"K000 1800 1800 KAY\\FIRST/SECOND"},
       {}},
      {"letter case makes separate groups",
       {{"smith", 1700, ""}, {"SMITH", 1800, ""}},
       {"S530 1800 1800 SMITH", "S530 1700 1700 smith"},
       {}},
      {"years below 1000 get leading zeros; texts are cut to their columns",
       {{"ABCDEFGHIJKLMNOPQRSTU", 812, std::string(70, 'X') + "Y"}},
       {"A123 0812 0812 ABCDEFGHIJKLMNOPQ\\" + std::string(64, 'X') + "/" + std::string(64, 'X')},
       {}},
      {"trailing spaces of places are dropped",
       {{"LEE", 1900, "YORK   "}},
       {"L000 1900 1900 LEE\\YORK/YORK"},
       {}},
      {"several groups in surname order",
       {{"ZANE", 1700, "Z"}, {"ADAMS", 0, ""}, {"MOORE", 1750, ""}},
       {"M600 1750 1750 MOORE", "Z500 1700 1700 ZANE\\Z/Z"},
       {"  ADAMS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AssembledLines out = Assemble(c.rows, false);
    EXPECT_EQ(out.lines, c.lines);
    EXPECT_EQ(out.not_added, c.not_added);
  }
}

// What a surname's rows give: its years and places.
struct Walked {
  std::string surname;
  // A year of 0 stands for unknown; earliest stays 0 only when no row of the surname has another
  // year.
  int earliest, latest;
  std::string first, last;
  bool operator==(const Walked&) const = default;
};

// The groups of rows walked one by one in index order (surname, then year,
// then the order they were added), as a table of every row would walk them.
std::vector<Walked> WalkedInIndexOrder(std::vector<TableRow> rows) {
  // Years are narrowed to 16 bits before sorting, because that changes their order: 40000 becomes
  // 40000 - 65536 = -25536 and comes before every other year used here.
  for (TableRow& r : rows) r.year = static_cast<std::int16_t>(r.year);
  // The sort must be stable: rows equal in surname and year have to keep the order of adding,
  // which decides their first and last places.
  std::stable_sort(rows.begin(), rows.end(), [](const TableRow& a, const TableRow& b) {
    return a.surname != b.surname ? a.surname < b.surname : a.year < b.year;
  });
  std::vector<Walked> groups;
  // The outer loop has no step of its own; the inner loop moves i to the first row of the next
  // surname.
  for (std::size_t i = 0; i < rows.size();) {
    Walked g{rows[i].surname, rows[i].year, rows[i].year, rows[i].place, rows[i].place};
    for (++i; i < rows.size() && rows[i].surname == g.surname; ++i) {
      // The comma puts both assignments under the if. While the earliest year is 0 each row
      // replaces year and place together, so for years 0, 0, 1700 the first place is the 1700
      // row's, even if blank.
      if (g.earliest == 0) g.earliest = rows[i].year, g.first = rows[i].place;
      g.latest = rows[i].year;
      // A blank place never overwrites an earlier one, so the last place may come from an older
      // row than the latest year.
      if (!rows[i].place.empty()) g.last = rows[i].place;
    }
    groups.push_back(g);
  }
  return groups;
}

TEST(SurnameTable, EachSurnameComesToWhatItsRowsGiveWalkedByYear) {
  // Years of 0 (unknown), below it and past what 16 bits keep; blank places.
  const int years[] = {0, 0, 0, -3, 1700, 1700, 1850, 1999, 40000};
  const char* places[] = {"", "", "P1", "P2", "P3"};
  std::uint32_t seed = 12345;
  // A linear congruential generator that relies on unsigned wraparound. The fixed seed makes every
  // run see the same rows, and the upper 16 bits are used because the low bits of such a generator
  // repeat quickly.
  const auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 3000; ++round) {
    std::vector<TableRow> rows;
    const std::uint32_t count = 1 + next(7);
    for (std::uint32_t k = 0; k < count; ++k) {
      // Just two surnames among at most seven rows make shared groups frequent. Braces evaluate
      // their elements from left to right, so the three draws come in a fixed order.
      rows.push_back({next(2) ? "A" : "B", years[next(9)], places[next(5)]});
    }
    SurnameTable table;
    for (const TableRow& r : rows) table.AddTableRow(r.surname, r.year, r.place);
    std::vector<Walked> groups;
    for (const SurnameTable::Group& g : table.Groups()) {
      groups.push_back({std::string(TrimTrailingBlanks(table.Surname(g.surname_id))),
                        g.earliest_year, g.latest_year,
                        std::string(table.TrimmedPlace(g.first_place)),
                        std::string(table.TrimmedPlace(g.last_place))});
    }
    // ASSERT stops at the first round that differs, whose number is enough to find the rows again.
    ASSERT_EQ(groups, WalkedInIndexOrder(rows)) << "round " << round;
  }
}

TEST(AssembleTafelLines, ABlankSurnameGivesAnEntryOnlyWhenAllowed) {
  // The empty surname and the one of three spaces fall into one group, hence a single entry below.
  const std::vector<TableRow> no_data = {{"", 0, ""}, {"   ", 0, ""}};
  const std::vector<TableRow> with_data = {{"", 1900, "PLACE"}};
  EXPECT_EQ(Assemble(no_data, true).not_added, Lines{"  "});
  EXPECT_EQ(Assemble(no_data, false).not_added, Lines{});
  // With a year and a place a blank surname gives neither a line nor an entry, whichever way the
  // flag is set.
  for (bool allowed : {true, false}) {
    const AssembledLines out = Assemble(with_data, allowed);
    EXPECT_EQ(out.lines, Lines{});
    EXPECT_EQ(out.not_added, Lines{});
  }
}

TEST(AssembleTafelLines, SendsOneProgressTextPerRow) {
  SurnameTable table;
  table.AddTableRow("B", 1, "");
  table.AddTableRow("A", 2, "");
  Lines progress;
  AssembleGroups(
      table, [&](std::string_view text) { progress.emplace_back(text); }, true);
  EXPECT_EQ(progress,
            (Lines{"Please wait Processing Record 1...", "Please wait Processing Record 2..."}));
}

// A signed 16-bit row counter would lose every row past 32,767.
TEST(AssembleTafelLines, WalksTablesOfMoreThan32767Rows) {
  SurnameTable table;
  // The years run through 1000 to 3999 thirteen times and then in part, so the group must end at
  // 3999 although the last row added has 1000 + 39999 % 3000 = 1999.
  for (int i = 0; i < 40000; ++i) table.AddTableRow("MANY", 1000 + i % 3000, "");
  table.AddTableRow("ZULU", 1999, "END");
  const AssembledLines out = AssembleGroups(table, {}, true);
  EXPECT_EQ(out.lines, (Lines{"M500 1000 3999 MANY", "Z400 1999 1999 ZULU\\END/END"}));
}

TEST(AssembleTafelLines, AddsAmongTheDocumentsLinesAndEntriesInTextOrder) {
  TafelDocument doc;
  doc.AddLine("A000 1700 1700 AARON");
  doc.AddLine("Z000 1700 1700 ZZ");
  doc.AddNotAdded("  MMM");
  SurnameTable table;
  table.AddTableRow("MOORE", 1750, "");
  table.AddTableRow("BELL", 0, "");
  // MOORE has a year and becomes a line between the two present; BELL has nothing and goes before
  // MMM among the entries.
  AssembleTafelLines(table, {}, doc, false);
  EXPECT_EQ(doc.Lines(),
            (Lines{"A000 1700 1700 AARON", "M600 1750 1750 MOORE", "Z000 1700 1700 ZZ"}));
  EXPECT_EQ(doc.NotAddedEntries(), (Lines{"  BELL", "  MMM"}));
}

}  // namespace
}  // namespace kinfold
