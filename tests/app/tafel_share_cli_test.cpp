/*
 * Runs the built tafel program as a child process and checks its sharing commands from outside, by
 * exit code, standard output, standard error and the shares.ini it keeps. Where an answer is
 * needed, a loopback server inside the test gives canned replies, so the commands are tested
 * without a real service. Each test has its own directory, and the files in it carry state from
 * one run to the next within that test. A loopback server must exist before its URL can be written
 * into an INI file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/loopback_server.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace kinfold {
namespace {

using testing::LoopbackServer;
using testing::RunProcess;
using testing::TempDir;

constexpr const char* kTafel = "N Ann Bell\r\nB400 1600 1700 BELL\r\nK400 1700 1800 KAUL\r\n";

// A directory with a tafel, a configuration directory of its own and no
// proxy: what every run of a sharing command here is given.
class TafelShareCli : public ::testing::Test {
 protected:
  TafelShareCli() { dir.Write("MINE.TT", kTafel); }

  testing::ProcessResult Run(std::vector<std::string> args, const std::string& stdin_text = "") {
    args.insert(args.begin(), TAFEL_BIN);
    // The configuration directory lies inside the test's directory, so shares.ini ends up at
    // cfg/kinfold/shares.ini and the user's own shares are left alone. The short request timeout
    // keeps the case of a server that never answers from holding up the run.
    return RunProcess(args, dir.path(),
                      {{"XDG_CONFIG_HOME", dir / "cfg"},
                       {"http_proxy", ""},
                       {"https_proxy", ""},
                       {"all_proxy", ""},
                       {"KINFOLD_REQUEST_TIMEOUT", "2"}},
                      stdin_text);
  }

  TempDir dir;
};

TEST_F(TafelShareCli, UsageErrorsExitWithTwo) {
  // Exit code 2 marks a wrong command line; a well-formed command that fails ends with 1, as the
  // later tests expect.
  const std::vector<std::vector<std::string>> cases = {
      {"share"},
      {"share", "MINE.TT", "--server"},
      {"share", "MINE.TT", "--server", "ftp://x"},
      {"share", "MINE.TT", "--hidden", "--visible"},
      {"share", "MINE.TT", "OTHER.TT"},
      {"withdraw", "MINE.TT", "--show-secret"},
      {"write", "MINE.TT"},
      {"messages"},
      {"match", "MINE.TT", "--server", "http://127.0.0.1:1", "OTHER.TT"},
  };
  for (const std::vector<std::string>& args : cases) {
    const testing::ProcessResult r = Run(args);
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    EXPECT_EQ(r.exit_code, 2) << shown << r.err;
    EXPECT_NE(r.err.find("usage:"), std::string::npos) << shown;
  }
  // An empty message is not sent.
  EXPECT_EQ(Run({"write", "MINE.TT", "t2", "--server", "http://127.0.0.1:1"}, "\n").exit_code, 2);
}

// Ids are letters, digits, "-" and "_": one that begins with "-" is still
// the other tafel's id.
TEST_F(TafelShareCli, AnIdThatBeginsWithADashIsAnId) {
  LoopbackServer server([](const testing::ReceivedRequest&) {
    return LoopbackServer::Response(201, R"({"id": "m1"})");
  });
  std::filesystem::create_directories(dir / "cfg/kinfold");
  // The section name in shares.ini is the tafel's resolved path. Without realpath a temporary
  // directory reached through a symbolic link would give a section that does not match the file.
  char real[4096];
  ASSERT_NE(realpath(dir.path().c_str(), real), nullptr);
  dir.Write("cfg/kinfold/shares.ini",
            "[" + std::string(real) + "/MINE.TT]\nServer=" + server.url() + "\nId=t1\nSecret=k\n");
  // The same mode the program gives this file when it writes it, which the test of the kept secret
  // checks.
  chmod((dir / "cfg/kinfold/shares.ini").c_str(), 0600);
  // An id with one dash is taken as it stands; one with two dashes could be read as an option, so
  // "--" goes before it.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"write", "MINE.TT", "-x9"},
        std::vector<std::string>{"write", "MINE.TT", "--", "--x9"}}) {
    const testing::ProcessResult r = Run(args, "Hello\n");
    EXPECT_EQ(r.exit_code, 0) << args.back() << ": " << r.err;
  }
  ASSERT_EQ(server.requests().size(), 2u);
  // The body is compared byte for byte: the line end of the "Hello" read from standard input is
  // gone, and the dash of the id is kept.
  EXPECT_EQ(server.requests()[0].body, R"({"text":"Hello","to":"-x9"})");
  EXPECT_EQ(server.requests()[1].body, R"({"text":"Hello","to":"--x9"})");
}

TEST_F(TafelShareCli, WithoutAServerTheMessageSaysWhereToNameIt) {
  const testing::ProcessResult r = Run({"share", "MINE.TT"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err,
            "tafel: no server is set: give --server URL, or name it as Server=https://... in the "
            "[Sharing] section of KINFOLD.INI\n");
}

TEST_F(TafelShareCli, ShareKeepsTheSecretInTheSharesFileAndShowsItOnlyWhenAsked) {
  int uploads = 0;
  LoopbackServer server([&](const testing::ReceivedRequest& r) -> std::optional<std::string> {
    // The blank after the path is part of the match, so a request for /api/tafels/t1 cannot be
    // counted as a new upload.
    if (r.request_line.starts_with("POST /api/tafels ")) {
      ++uploads;
      return LoopbackServer::Response(
          201, R"({"id": "t1", "secret": "very-s3cret", "lines": 2, "hidden": false,
                   "warnings": [{"line": 3, "rule": "length", "message": "over 79"}]})");
    }
    if (r.request_line.starts_with("PUT /api/tafels/t1 ")) {
      return LoopbackServer::Response(200, R"({"id": "t1", "lines": 2, "warnings": []})");
    }
    return LoopbackServer::Response(404, R"({"error": "no"})");
  });
  dir.Write("KINFOLD.INI", "[DataLocations]\r\n[Sharing]\r\nServer=" + server.url() + "\r\n");
  testing::ProcessResult r = Run({"share", "MINE.TT"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "Shared MINE.TT on " + server.url() + " as t1: 2 lines.\nMINE.TT:3: length: over 79\n");
  EXPECT_EQ(r.err, "");
  struct stat st;
  ASSERT_EQ(stat((dir / "cfg/kinfold/shares.ini").c_str(), &st), 0);
  // The mask drops the file type and keeps the permission bits; 0600 lets only the owner read the
  // secret.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_NE(dir.Read("cfg/kinfold/shares.ini").find("Secret=very-s3cret\n"), std::string::npos);

  // The name in lower case must find both MINE.TT and its entry in shares.ini. The PUT answer
  // holds no secret, so the one printed here has to come from that file.
  r = Run({"share", "mine.tt", "--show-secret"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "Replaced mine.tt on " + server.url() + " as t1: 2 lines.\nSecret: very-s3cret\n");
  // Still one POST after two shares: the second replaced t1 instead of creating another tafel.
  EXPECT_EQ(uploads, 1);
}

TEST_F(TafelShareCli, FailuresOfTheServerExitWithOneAndSayWhy) {
  struct Case {
    const char* name;
    // Without a value the stub sends no answer, and the command has to give up by its own timeout.
    std::optional<std::string> answer;
    std::vector<std::string> command;
    std::string says;
  };
  const Case cases[] = {
      {"busy",
       LoopbackServer::Response(503, R"({"error": "the database is busy"})"),
       {"share", "MINE.TT"},
       "answered 503: the database is busy\n"},
      {"refused",
       LoopbackServer::Response(422, R"({"error": "the tafel was refused", "reasons": [
           {"line": 2, "rule": "soundex", "message": "B400 is not BELL's code"},
           {"line": 0, "rule": "name", "message": "no N line"}]})"),
       {"share", "MINE.TT"},
       "tafel: the tafel was refused: MINE.TT\n  MINE.TT:2: soundex: B400 is not BELL's code\n"
       "  MINE.TT:0: name: no N line\n"},
      {"not found",
       LoopbackServer::Response(404, "<h1>404</h1>", "text/html"),
       {"match", "MINE.TT", "--server"},
       "answered 404: not found"},
      {"garbage",
       LoopbackServer::Response(200, "<html>a login page</html>", "text/html"),
       {"match", "MINE.TT", "--server", "--tsv"},
       "is not one of the matching service"},
      {"never answers", std::nullopt, {"match", "MINE.TT", "--server"}, "did not answer in time"},
  };
  for (const Case& c : cases) {
    LoopbackServer server([&](const testing::ReceivedRequest&) { return c.answer; });
    // Each case starts a server of its own, so the INI file is rewritten with the new URL before
    // the command runs.
    dir.Write("KINFOLD.INI", "[DataLocations]\r\n[Sharing]\r\nServer=" + server.url() + "\r\n");
    const testing::ProcessResult r = Run(c.command);
    EXPECT_EQ(r.exit_code, 1) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.name;
  }
  // Nothing was shared, so nothing is kept.
  EXPECT_EQ(dir.Read("cfg/kinfold/shares.ini"), "");

  // The error names the missing share and not a failed connection, though the address is one where
  // no server of this test listens.
  const testing::ProcessResult r = Run({"withdraw", "MINE.TT", "--server", "http://127.0.0.1:1"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("MINE.TT is not shared on http://127.0.0.1:1"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kinfold
