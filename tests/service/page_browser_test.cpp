// The web page in a real browser: a headless Chromium driven over WebDriver
// against a tafeld on a free loopback port, with the sample library loaded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "service/tafeld_process.h"
#include "support/run_process.h"
#include "support/temp_dir.h"
#include "support/webdriver.h"

namespace kinfold {
namespace {

using testing::Browser;
using testing::TafeldProcess;
using testing::TempDir;

std::string SourceDir() {
  const char* dir = std::getenv("KINFOLD_SOURCE_DIR");
  return dir ? dir : ".";
}

// The id and secret of each tafel `tafeld import` loaded, by file name.
struct Keys {
  std::string id, secret;
};
std::map<std::string, Keys> ImportedKeys(const std::string& tsv) {
  std::map<std::string, Keys> keys;
  std::istringstream in(tsv);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t a = line.find('\t'), b = line.find('\t', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    keys[std::filesystem::path(line.substr(b + 1)).filename().string()] = {
        line.substr(0, a), line.substr(a + 1, b - a - 1)};
  }
  return keys;
}

// Other researchers' tafels, two of them with lines that meet the sample
// tafel's: B120 1101-1569 BEBIEX and C200 1501-1674 CIEX, D000 1100-1801 DAU.
class PageInBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Browser::Available()) GTEST_SKIP() << "chromium and chromedriver are not installed";
    std::filesystem::create_directory(dir / "library");
    dir.Write("library/ABERNATHY.TT",
              "N Rosalind Abernathy\r\nA 14 Tern Lane\r\nA Port Elwyn, ME 04999\r\n"
              "T (207) 555-0142\r\nS Harbour Light BBS (207) 555-0190\r\nZ 3 Abernathy tafel\r\n"
              "B120 1500 1600 BEBIEX\\SIDEISHIRE/NOOWEI\r\n"
              "C200 1600 1700 CIEX\\KAUBIXSCHEISSHIRE, NOOWEI\r\n"
              "T553 1820 1900 TENNANT\r\nW 02 Feb 1994\r\n");
    dir.Write("library/QUILLFEATHER.TT",
              "N Desmond Quillfeather\r\nA 7 Rookery Row\r\nZ 1\r\n"
              "D000 1700 1750 DAU\\CILGEINSHIRE\r\nW 03 Mar 1995\r\n");
    dir.Write("library/NOBODY.TT", "N Nobody Matches\r\nZ 1\r\nX000 1800 1900 XU\r\n");
    const auto imported =
        testing::RunProcess({TAFELD_BIN, "import", "--db", dir / "tafels.sqlite", dir / "library"});
    ASSERT_EQ(imported.exit_code, 0) << imported.err;
    keys = ImportedKeys(imported.out);
    ASSERT_EQ(keys.count("ABERNATHY.TT"), 1u) << imported.out << imported.err;
    server = std::make_unique<TafeldProcess>(
        std::vector<std::string>{"--db", dir / "tafels.sqlite"}, dir.path());
    ASSERT_NE(server->port(), 0) << server->Err();
    base = "http://127.0.0.1:" + std::to_string(server->port());
  }

  // Opens the page and shows a tafel's matches by its id and secret.
  void ShowMatches(Browser& b, const std::string& id, const std::string& secret) {
    b.Navigate(base + "/");
    b.Type(b.Find("#id"), id);
    b.Type(b.Find("#secret"), secret);
    b.Follow(b.Find("#show"), "footer");
  }

  // A screenshot of the window, kept in KINFOLD_SCREENSHOT_DIR when that is
  // set, to be looked at.
  void Keep(Browser& b, const std::string& name) {
    b.Screenshot(dir / name);
    EXPECT_EQ(dir.Read(name).substr(1, 3), "PNG");
    if (const char* keep = std::getenv("KINFOLD_SCREENSHOT_DIR")) {
      std::filesystem::copy_file(dir / name, std::string(keep) + "/" + name,
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }

  TempDir dir;
  std::map<std::string, Keys> keys;
  std::unique_ptr<TafeldProcess> server;
  std::string base;
};

TEST_F(PageInBrowser, ShareMatchWriteReadWithdrawWithoutJavaScript) {
  Browser b(Browser::Options{.javascript = false});

  // Share the sample tafel as a file; the page shows its id and secret.
  b.Navigate(base + "/");
  EXPECT_EQ(b.Title(), "Share your tafel - Kinfold tafels");
  b.Type(b.Find("#file"), SourceDir() + "/samples/MYTAFEL.TT");
  b.Follow(b.Find("#share"), "#tafel-secret");
  const std::string id = b.Text(b.Find("#tafel-id"));
  const std::string secret = b.Text(b.Find("#tafel-secret"));
  EXPECT_GE(id.size(), 12u);
  EXPECT_EQ(secret.size(), 43u) << "256 bits, base64url";
  EXPECT_NE(b.PageText().find("keep this: it replaces or withdraws your tafel"), std::string::npos);
  EXPECT_EQ(b.Url().find(secret), std::string::npos);
  Keep(b, "shared.png");

  // The matches: the researchers and their lines as a table.
  b.Follow(b.Find("#show"), "#summary");
  EXPECT_EQ(b.Url(), base + "/matches");
  const std::string page = b.PageText();
  EXPECT_NE(page.find("2 researchers share lines"), std::string::npos) << page;
  EXPECT_NE(page.find("Desmond Quillfeather"), std::string::npos) << page;
  EXPECT_EQ(page.find("Nobody Matches"), std::string::npos) << page;
  const std::string abernathy = keys.at("ABERNATHY.TT").id;
  // Their lines, row by row: mine, my line, theirs, their line, kind,
  // years, shared places.
  std::vector<std::string> rows;
  for (const Browser::Element& row : b.FindAll("#r-" + abernathy + " table.matches tbody tr"))
    rows.push_back(b.Text(row));
  const std::vector<std::string> expected = {
      "21 C200 1501 1674 CIEX\\KAUBIXSCHEISSHIRE, NOOWEI/MEISCHYNSHIRE 8 "
      "C200 1600 1700 CIEX\\KAUBIXSCHEISSHIRE, NOOWEI same 1600-1674 KAUBIXSCHEISSHIRE NOOWEI",
      "12 B120 1101 1569 BEBIEX\\TRUVIETTSHIRE/SIDEISHIRE, OMEITT 7 "
      "B120 1500 1600 BEBIEX\\SIDEISHIRE/NOOWEI same 1500-1569 SIDEISHIRE",
  };
  EXPECT_EQ(rows, expected);
  // Nothing of their header but the name is shown.
  EXPECT_EQ(page.find("Tern Lane"), std::string::npos);
  EXPECT_EQ(page.find("555-0190"), std::string::npos);
  Keep(b, "matches.png");

  // Write to a match.
  const std::string text = "Dear Rosalind, our KAUL lines meet in 1700-1850. <Mara> & co.";
  b.Type(b.Find("#text-" + abernathy), text);
  b.Follow(b.Find("#r-" + abernathy + " form.write button"), "#notice");
  EXPECT_NE(b.Text(b.Find("#notice")).find("Rosalind Abernathy"), std::string::npos);

  // The other researcher reads it, with the sender's name and id.
  ShowMatches(b, abernathy, keys.at("ABERNATHY.TT").secret);
  const std::string messages = b.Text(b.Find("#messages"));
  EXPECT_NE(messages.find(text), std::string::npos) << messages;
  EXPECT_NE(messages.find("Mara Stiehatt"), std::string::npos) << messages;
  EXPECT_NE(messages.find(id), std::string::npos) << messages;
  Keep(b, "messages.png");
  EXPECT_NE(b.PageText().find("Mara Stiehatt"), std::string::npos) << "I am among their matches";

  // A wrong secret shows no tafel at all.
  ShowMatches(b, id, secret.substr(1) + "x");
  EXPECT_EQ(b.Text(b.Find("h1")), "No such tafel");
  EXPECT_EQ(b.PageText().find("Rosalind"), std::string::npos);

  // Replace it by pasted text, hidden: the same id and secret, only the new
  // lines, and out of the other researchers' matches; their message stays.
  ShowMatches(b, id, secret);
  b.Type(b.Find("#text"), "N Mara Stiehatt\nZ 1\nB120 1101 1569 BEBIEX\\SIDEISHIRE\n");
  b.Click(b.Find("#visibility option[value=hidden]"));
  b.Follow(b.Find("#replace"), "#notice");
  EXPECT_EQ(b.Text(b.Find("#notice")),
            "Your tafel is replaced: 1 line stored, hidden from other researchers.");
  EXPECT_NE(b.PageText().find("1 researcher shares lines"), std::string::npos) << b.PageText();
  EXPECT_EQ(b.PageText().find("Desmond Quillfeather"), std::string::npos);
  ShowMatches(b, abernathy, keys.at("ABERNATHY.TT").secret);
  EXPECT_EQ(b.PageText().find("Mara Stiehatt shares"), std::string::npos);
  EXPECT_EQ(b.FindAll("#r-" + id).size(), 0u) << b.PageText();
  EXPECT_NE(b.Text(b.Find("#messages")).find(text), std::string::npos);

  // Withdraw: gone for both.
  b.Click(b.Find("#confirm"));
  b.Follow(b.Find("#withdraw"), "main p");
  EXPECT_NE(b.PageText().find("withdrawn"), std::string::npos) << b.PageText();
  ShowMatches(b, abernathy, keys.at("ABERNATHY.TT").secret);
  EXPECT_EQ(b.PageText().find("Mara Stiehatt"), std::string::npos) << b.PageText();
  EXPECT_EQ(b.PageText().find(text), std::string::npos);
}

// With scripts on, a name made to run a script is shown as text, the
// page's own stylesheet loads, and nothing breaks the page's policy.
TEST_F(PageInBrowser, HostileNamesStayTextAndThePolicyHolds) {
  const std::string hostile =
      "N <script>window.pwned=1</script><img src=x onerror=\"window.pwned=2\">\r\n"
      "B120 1550 1560 BEBIEX\r\n";
  dir.Write("hostile.tt", hostile);
  const auto shared = testing::RunProcess(
      {TAFELD_BIN, "import", "--db", dir / "tafels.sqlite", dir / "hostile.tt"});
  ASSERT_EQ(shared.exit_code, 0) << shared.err;
  const Keys me = keys.at("ABERNATHY.TT");

  Browser b;
  ShowMatches(b, me.id, me.secret);
  EXPECT_NE(b.PageText().find("<script>window.pwned=1</script>"), std::string::npos)
      << b.PageText();
  EXPECT_EQ(b.Execute("return String(window.pwned)"), "undefined");
  EXPECT_EQ(b.Execute("return getComputedStyle(document.querySelector('header')).backgroundColor"),
            "rgb(53, 80, 107)")
      << "the stylesheet did not load";
  EXPECT_EQ(b.ConsoleLog(), "");
}

}  // namespace
}  // namespace kinfold
