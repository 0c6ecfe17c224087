// tafel's sharing commands against a real tafeld on a loopback port: what a
// match on the server reports is what tafel match reports over the same
// files, with the other tafels' ids in place of their paths.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "service/tafeld_process.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace kinfold {
namespace {

using testing::RunProcess;
using testing::TafeldProcess;
using testing::TempDir;

// The lines of a text, each with its line end.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? end : end - start + 1));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// The id a share printed: "Shared FILE on URL as ID: ..."
std::string IdOf(const std::string& out) {
  const std::size_t as = out.find(" as ");
  if (as == std::string::npos) return "";
  return out.substr(as + 4, out.find(": ", as) - as - 4);
}

// Local TSV lines with each path replaced by its tafel's id, grouped by id in
// byte order, each group in its own order: what the server's TSV holds.
std::string WithIds(const std::string& tsv, const std::map<std::string, std::string>& ids) {
  std::map<std::string, std::string> groups;
  for (const std::string& line : Lines(tsv)) {
    const std::size_t tab = line.find('\t');
    groups[ids.at(line.substr(0, tab))] += ids.at(line.substr(0, tab)) + line.substr(tab);
  }
  std::string out;
  for (const auto& [id, lines] : groups) out += lines;
  return out;
}

// The parts of a local report with each path replaced by its id, in byte
// order of the ids, without the summary that ends it.
std::string ReportWithIds(const std::string& report,
                          const std::map<std::string, std::string>& ids) {
  std::map<std::string, std::string> parts;
  std::string part;
  for (const std::string& line : Lines(report)) {
    if (line == "\n") {
      const std::string path = part.substr(0, part.find('\n'));
      parts[ids.at(path)] = ids.at(path) + part.substr(part.find('\n')) + "\n";
      part.clear();
    } else {
      part += line;
    }
  }
  std::string out;
  for (const auto& [id, text] : parts) out += text;
  return out;
}

class TafelShareServer : public ::testing::Test {
 protected:
  TafelShareServer() {
    std::filesystem::create_directories(dir / "lib");
    // Every line's code is the Soundex of its surname, as the server asks.
    dir.Write("MINE.TT",
              "N Ann Bell\r\n"
              "B400 1600 1700 BELL\\KENT\r\n"
              "K400 1700 1850 KAUL\\KAUBI\r\n"
              "S530 1780 1900 SMITH\\YORK/BOSTON\r\n"
              "B650 1750 1820 BROWN\r\n");
    dir.Write("lib/ABERNATHY.TT",
              "N Rosalind Abernathy\r\n"
              "K400 1700 1850 KAUL\\KAUBI\r\n"
              "K400 1840 1900 KOHL\\KAUBI\r\n"
              "B400 1650 1680 BELL\r\n");
    dir.Write("lib/Cole.tt",
              "N Cora Cole\r\n"
              "S530 1850 1950 SMYTH\\BOSTON/YORK\r\n"
              "S530 1700 1790 SMITH\r\n");
    dir.Write("lib/ZED.TT", "N Zed Zorn\r\nZ650 1800 1900 ZORN\r\n");
    server = std::make_unique<TafeldProcess>(
        std::vector<std::string>{"--db", dir / "tafels.sqlite"}, dir.path());
    url = "http://127.0.0.1:" + std::to_string(server->port());
  }

  testing::ProcessResult Tafel(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), TAFEL_BIN);
    return RunProcess(args, dir.path(),
                      {{"XDG_CONFIG_HOME", dir / "cfg"},
                       {"http_proxy", ""},
                       {"no_proxy", "127.0.0.1"},
                       {"KINFOLD_REQUEST_TIMEOUT", "20"}},
                      input);
  }
  // Shares a tafel and answers its id.
  std::string Share(const std::string& file) {
    const testing::ProcessResult r = Tafel({"share", file, "--server", url});
    EXPECT_EQ(r.exit_code, 0) << file << ": " << r.err;
    return IdOf(r.out);
  }

  TempDir dir;
  std::unique_ptr<TafeldProcess> server;
  std::string url;
};

TEST_F(TafelShareServer, ShareMatchWriteAndWithdraw) {
  ASSERT_NE(server->port(), 0) << server->Err();
  std::map<std::string, std::string> ids;
  for (const char* file : {"lib/ABERNATHY.TT", "lib/Cole.tt", "lib/ZED.TT"})
    ids[file] = Share(file);

  testing::ProcessResult shared = Tafel({"share", "MINE.TT", "--server", url});
  ASSERT_EQ(shared.exit_code, 0) << shared.err;
  const std::string mine = IdOf(shared.out);
  // The server's warnings follow, a file of this test having no Z or W line.
  EXPECT_TRUE(shared.out.starts_with("Shared MINE.TT on " + url + " as " + mine + ": 4 lines.\n"))
      << shared.out;
  EXPECT_NE(shared.out.find("\nMINE.TT:0: "), std::string::npos) << shared.out;
  struct stat st;
  ASSERT_EQ(stat((dir / "cfg/kinfold/shares.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  const std::string shares = dir.Read("cfg/kinfold/shares.ini");
  EXPECT_NE(shares.find("/MINE.TT]\nServer=" + url + "\nId=" + mine + "\nSecret="),
            std::string::npos)
      << shares;
  EXPECT_EQ(shares.find("Secret=\n"), std::string::npos);

  // Shared again: the same id, the lines replaced.
  dir.Write("MINE.TT",
            "N Ann Bell\r\n"
            "B400 1600 1700 BELL\\KENT\r\n"
            "K400 1700 1850 KAUL\\KAUBI\r\n"
            "S530 1780 1900 SMITH\\YORK/BOSTON\r\n"
            "B650 1750 1820 BROWN\r\n"
            "Z650 1890 1950 ZORN\r\n");
  shared = Tafel({"share", "MINE.TT", "--server", url});
  ASSERT_EQ(shared.exit_code, 0) << shared.err;
  EXPECT_TRUE(shared.out.starts_with("Replaced MINE.TT on " + url + " as " + mine + ": 5 lines.\n"))
      << shared.out;
  EXPECT_EQ(dir.Read("cfg/kinfold/shares.ini"), shares);

  for (const std::string slack : {"0", "10"}) {
    const testing::ProcessResult local =
        Tafel({"match", "MINE.TT", "lib", "--tsv", "--slack", slack});
    ASSERT_EQ(local.exit_code, 0) << local.err;
    std::map<std::string, std::string> by_path;
    for (const auto& [file, id] : ids) by_path["lib/" + file.substr(4)] = id;
    const testing::ProcessResult tsv =
        Tafel({"match", "MINE.TT", "--server", "--tsv", "--slack", slack});
    ASSERT_EQ(tsv.exit_code, 0) << tsv.err;
    EXPECT_EQ(tsv.out, WithIds(local.out, by_path)) << "slack " << slack;
    EXPECT_NE(tsv.out.find(ids["lib/Cole.tt"] + "\t"), std::string::npos) << tsv.out;

    const testing::ProcessResult local_report =
        Tafel({"match", "MINE.TT", "lib", "--slack", slack});
    const testing::ProcessResult report = Tafel({"match", "MINE.TT", "--server", "--slack", slack});
    ASSERT_EQ(report.exit_code, 0) << report.err;
    const std::size_t summary = report.out.rfind("On " + url + ": ");
    ASSERT_NE(summary, std::string::npos) << report.out;
    EXPECT_EQ(report.out.substr(0, summary), ReportWithIds(local_report.out, by_path))
        << "slack " << slack;
  }

  // A message to a tafel that matches mine, and the answer that comes back.
  testing::ProcessResult wrote =
      Tafel({"write", "MINE.TT", "--", ids["lib/ABERNATHY.TT"]}, "Is your KAUL from KAUBI?\n");
  ASSERT_EQ(wrote.exit_code, 0) << wrote.err;
  EXPECT_EQ(wrote.out, "Sent to " + ids["lib/ABERNATHY.TT"] + ".\n");
  wrote = Tafel({"write", "lib/ABERNATHY.TT", "--", mine}, "Yes: KAUBI, 1700.\n");
  ASSERT_EQ(wrote.exit_code, 0) << wrote.err;
  const testing::ProcessResult messages = Tafel({"messages", "MINE.TT"});
  ASSERT_EQ(messages.exit_code, 0) << messages.err;
  EXPECT_NE(messages.out.find(" from " + ids["lib/ABERNATHY.TT"] +
                              " (Rosalind Abernathy):\n"
                              "  Yes: KAUBI, 1700.\n"),
            std::string::npos)
      << messages.out;

  const testing::ProcessResult gone = Tafel({"withdraw", "MINE.TT"});
  ASSERT_EQ(gone.exit_code, 0) << gone.err;
  EXPECT_EQ(gone.out, "Withdrew MINE.TT (" + mine + ") from " + url + ".\n");
  EXPECT_EQ(dir.Read("cfg/kinfold/shares.ini").find("/MINE.TT]"), std::string::npos);
  // No longer shared, its lines are still matched, without being stored.
  const testing::ProcessResult lines = Tafel({"match", "MINE.TT", "--server", url, "--tsv"});
  ASSERT_EQ(lines.exit_code, 0) << lines.err;
  EXPECT_NE(lines.out.find("\t3\t\tsame\t1700\t1850\tKAUBI\n"), std::string::npos) << lines.out;
  EXPECT_EQ(Tafel({"messages", "MINE.TT", "--server", url}).exit_code, 1);
}

TEST_F(TafelShareServer, ARefusedTafelListsTheServersReasons) {
  ASSERT_NE(server->port(), 0) << server->Err();
  dir.Write("BAD.TT", "N Bad Codes\r\nX999 1800 1900 BELL\r\n");
  const testing::ProcessResult r = Tafel({"share", "BAD.TT", "--server", url});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("\n  BAD.TT:2: "), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(dir.Read("cfg/kinfold/shares.ini"), "");
}

}  // namespace
}  // namespace kinfold
