// The HTTP API of a real tafeld on a free loopback port, on both databases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "service/http_client.h"
#include "service/service_backend.h"
#include "support/run_process.h"

namespace kinfold {
namespace {

using nlohmann::json;
using testing::Http;
using testing::HttpConnection;
using testing::HttpResult;
using testing::RunProcess;
using testing::ServiceBackend;
using testing::TempDir;
using testing::Upload;

std::string SourceDir() {
  const char* dir = std::getenv("KINFOLD_SOURCE_DIR");
  return dir ? dir : ".";
}

// Ann's tafel, and three others: Bea's matches two of its lines, Cy's (kept
// hidden) one, Di's none.
const std::string kAnn =
    "N Ann Able\r\nA 1 Able Road\r\nT 555-0101\r\n"
    "S530 1780 1900 SMITH\\York/Boston\r\n"
    "K520 1700 1750 KING\\Hull\r\n"
    "B650           BROWN\r\n";
const std::string kBea =
    "N Bea Bee\r\nA 2 Bee Street\r\n"
    "S530 1850 1950 SMYTH\\Boston\r\n"
    "B650 1800 1800 BROWN\r\n";
const std::string kCy = "N Cy Sea\r\nK520 1740 1760 KING\r\n";
const std::string kDi = "N Di Dee\r\nW452 1800 1900 WILLIAMS\r\n";
// Ann's tafel without its SMITH line.
const std::string kAnnReplaced =
    "N Ann Able\r\nA 1 Able Road\r\n"
    "K520 1700 1750 KING\\Hull\r\n"
    "B650           BROWN\r\n";

class TafeldApi : public ::testing::TestWithParam<std::string> {
 protected:
  TafeldApi() : backend(GetParam()) {}
  ServiceBackend backend;
};

std::string Replace(std::string text, const std::map<std::string, std::string>& values) {
  for (const auto& [key, value] : values) {
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
      text.replace(at, key.size(), value);
      at += value.size();
    }
  }
  return text;
}

TEST_P(TafeldApi, RequestsOfResearchersAnswerAsAgreed) {
  auto server = backend.Start();
  ASSERT_NE(server->port(), 0) << server->Err();
  const unsigned short port = server->port();
  const auto ann = Upload(port, kAnn), bea = Upload(port, kBea), cy = Upload(port, kCy, true),
             di = Upload(port, kDi);
  ASSERT_FALSE(ann.id.empty() || bea.id.empty() || cy.id.empty() || di.id.empty());
  EXPECT_EQ(ann.id.size(), 16u);
  EXPECT_EQ(ann.secret.size(), 43u);
  std::map<std::string, std::string> values = {
      {"{A}", ann.id}, {"{B}", bea.id}, {"{C}", cy.id}, {"{D}", di.id}};
  const std::map<std::string, std::string> secrets = {
      {"A", ann.secret},
      {"B", bea.secret},
      {"C", cy.secret},
      {"D", di.secret},
      {"wrong", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"}};

  struct Step {
    const char* what;
    const char* method;
    const char* target;
    std::string body;
    const char* secret;  // whose, "" for none
    int status;
    std::vector<std::string> contains;
    std::vector<std::string> lacks = {};
    std::string exact = "";    // the whole body, when given
    const char* capture = "";  // a name for the answer's "id"
  };
  const std::string not_found = "{\"error\":\"no tafel has that id and secret\"}\n";
  const std::vector<Step> steps = {
      {"a wrong secret", "PUT", "/api/tafels/{A}", kAnn, "wrong", 404, {}, {}, not_found},
      {"an unknown id, the same answer",
       "PUT",
       "/api/tafels/AAAAAAAAAAAAAAAA",
       kAnn,
       "A",
       404,
       {},
       {},
       not_found},
      {"no secret at all", "GET", "/api/tafels/{A}/matches", "", "", 401, {"\"error\""}},
      {"the matches: Bea, not the hidden Cy, not Di",
       "GET",
       "/api/tafels/{A}/matches",
       "",
       "A",
       200,
       {"\"researchers\":1", "\"id\":\"{B}\"", "\"name\":\"Bea Bee\"", "\"kind\":\"same\"",
        "\"places\":[\"BOSTON\"]", "\"from\":1850", "\"to\":1900", "\"number\":4", "\"page\":1",
        "\"pages\":1"},
       {"{C}", "{D}", "2 Bee Street"}},
      {"the TSV, grouped by id, in match order",
       "GET",
       "/api/tafels/{A}/matches.tsv",
       "",
       "A",
       200,
       {},
       {},
       "{B}\t6\t4\tsame\t\t\t\n{B}\t4\t3\tsound\t1850\t1900\tBOSTON\n"},
      {"a slack past the gap",
       "GET",
       "/api/tafels/{D}/matches.tsv?slack=5",
       "",
       "D",
       200,
       {},
       {},
       ""},
      {"a bad slack", "GET", "/api/tafels/{A}/matches?slack=-1", "", "A", 400, {"slack"}},
      {"the hidden tafel sees its own matches",
       "GET",
       "/api/tafels/{C}/matches",
       "",
       "C",
       200,
       {"\"id\":\"{A}\"", "\"name\":\"Ann Able\"", "\"from\":1740", "\"to\":1750"},
       {"Able Road", "555-0101"}},
      {"Bea sees Ann without her address",
       "GET",
       "/api/tafels/{B}/matches",
       "",
       "B",
       200,
       {"\"id\":\"{A}\""},
       {"Able Road", "555-0101", "{C}"}},
      {"a message to a match",
       "POST",
       "/api/tafels/{A}/messages",
       R"({"to": "{B}", "text": "Hello from Ann \u00e9"})",
       "A",
       201,
       {"\"id\""}},
      {"a message to a tafel that does not match",
       "POST",
       "/api/tafels/{A}/messages",
       R"({"to": "{D}", "text": "hi"})",
       "A",
       403,
       {"matches yours"}},
      {"a message to a hidden tafel",
       "POST",
       "/api/tafels/{A}/messages",
       R"({"to": "{C}", "text": "hi"})",
       "A",
       403,
       {}},
      {"the hidden tafel writes",
       "POST",
       "/api/tafels/{C}/messages",
       R"({"to": "{A}", "text": "Cy here"})",
       "C",
       201,
       {}},
      {"and may be answered",
       "POST",
       "/api/tafels/{A}/messages",
       R"({"to": "{C}", "text": "Hello Cy"})",
       "A",
       201,
       {}},
      {"bad JSON", "POST", "/api/tafels/{A}/messages", "{not json", "A", 400, {}},
      {"a message too long",
       "POST",
       "/api/tafels/{A}/messages",
       R"({"to": "{B}", "text": ")" + std::string(2001, 'x') + "\"}",
       "A",
       400,
       {"2,000"}},
      {"Bea reads hers",
       "GET",
       "/api/tafels/{B}/messages",
       "",
       "B",
       200,
       {"\"from\":\"{A}\"", "\"name\":\"Ann Able\"", "Hello from Ann \xc3\xa9", "\"sent\":\"20"}},
      {"someone else cannot read them", "GET", "/api/tafels/{B}/messages", "", "A", 404, {}},
      {"the surnames of a code, no names",
       "GET",
       "/api/surnames/S530",
       "",
       "",
       200,
       {"\"code\":\"S530\"", "\"surname\":\"SMITH\"", "\"surname\":\"SMYTH\"", "\"tafels\":1",
        "\"earliest\":1780"},
       {"Ann", "Bea"}},
      {"a bad code", "GET", "/api/surnames/S53", "", "", 400, {}},
      {"a match without storing",
       "POST",
       "/api/match",
       "N Eve\r\nS530 1800 1800 SMITH\r\nS530 1860 1870 SMYTH\r\n",
       "",
       200,
       {"\"researchers\":1", "\"line\":\"S530 1850 1950 SMYTH\\\\Boston\""},
       {"{A}", "{B}", "Ann", "Bea", "Boston\",\"number\""}},
      {"a wrong method", "GET", "/api/tafels", "", "", 405, {"\"error\""}},
      {"an unknown route", "GET", "/api/nothing", "", "", 404, {"\"error\""}},
      {"replace",
       "PUT",
       "/api/tafels/{A}",
       kAnnReplaced,
       "A",
       200,
       {"\"lines\":2", "\"hidden\":false"}},
      {"the matches of the new lines",
       "GET",
       "/api/tafels/{A}/matches.tsv",
       "",
       "A",
       200,
       {},
       {},
       "{B}\t4\t4\tsame\t\t\t\n"},
      {"withdraw", "DELETE", "/api/tafels/{A}", "", "A", 204, {}},
      {"gone", "GET", "/api/tafels/{A}/matches", "", "A", 404, {}},
      {"its messages are gone too",
       "GET",
       "/api/tafels/{B}/messages",
       "",
       "B",
       200,
       {"\"messages\":[]"}},
      {"and it matches no one",
       "GET",
       "/api/tafels/{B}/matches",
       "",
       "B",
       200,
       {"\"researchers\":0"},
       {"{A}"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    std::vector<std::pair<std::string, std::string>> headers;
    if (*step.secret) headers.push_back(testing::Bearer(secrets.at(step.secret)));
    const std::string body = Replace(step.body, values);
    if (std::string(step.target).find("/messages") != std::string::npos && !body.empty()) {
      headers.emplace_back("Content-Type", "application/json");
    }
    const HttpResult r = Http(port, step.method, Replace(step.target, values), body, headers);
    EXPECT_EQ(r.status, step.status) << r.body;
    for (const std::string& c : step.contains) {
      EXPECT_NE(r.body.find(Replace(c, values)), std::string::npos) << c << " in " << r.body;
    }
    for (const std::string& c : step.lacks) {
      EXPECT_EQ(r.body.find(Replace(c, values)), std::string::npos) << c << " in " << r.body;
    }
    if (!step.exact.empty() || std::string(step.target).ends_with(".tsv?slack=5")) {
      EXPECT_EQ(r.body, Replace(step.exact, values));
    }
  }
  // Cy's messages: the one from Ann, deleted once.
  HttpResult list =
      Http(port, "GET", "/api/tafels/" + cy.id + "/messages", "", {testing::Bearer(cy.secret)});
  ASSERT_EQ(list.status, 200);
  const json messages = json::parse(list.body)["messages"];
  ASSERT_EQ(messages.size(), 0u) << "Ann's messages went with her tafel: " << list.body;
  EXPECT_EQ(server->Stop(), 0);
  // One line per request, no secret in it.
  const std::string err = server->Err();
  EXPECT_NE(err.find(" GET /api/tafels/" + bea.id + "/matches 200 "), std::string::npos) << err;
  EXPECT_EQ(err.find(bea.secret), std::string::npos);
  EXPECT_EQ(err.find("slack="), std::string::npos);
}

TEST_P(TafeldApi, MessagesCanBeDeletedByTheirReader) {
  auto server = backend.Start();
  ASSERT_NE(server->port(), 0) << server->Err();
  const auto ann = Upload(server->port(), kAnn), bea = Upload(server->port(), kBea);
  const HttpResult sent =
      Http(server->port(), "POST", "/api/tafels/" + ann.id + "/messages",
           R"({"to": ")" + bea.id + R"(", "text": "one"})", {testing::Bearer(ann.secret)});
  ASSERT_EQ(sent.status, 201) << sent.body;
  const std::string message = json::parse(sent.body)["id"];
  const std::string target = "/api/tafels/" + bea.id + "/messages/" + message;
  EXPECT_EQ(Http(server->port(), "DELETE", target, "", {testing::Bearer(ann.secret)}).status, 404);
  EXPECT_EQ(Http(server->port(), "DELETE", target, "", {testing::Bearer(bea.secret)}).status, 204);
  EXPECT_EQ(Http(server->port(), "DELETE", target, "", {testing::Bearer(bea.secret)}).status, 404);
}

// What `tafel match --tsv` writes, with each path replaced by the id the
// tafel got, grouped by id in byte order.
std::string ByIds(const std::string& tsv, const std::map<std::string, std::string>& ids) {
  std::map<std::string, std::string> groups;
  std::istringstream in(tsv);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t tab = line.find('\t');
    groups[ids.at(line.substr(0, tab))] += ids.at(line.substr(0, tab)) + line.substr(tab) + "\n";
  }
  std::string out;
  for (const auto& [id, text] : groups) out += text;
  return out;
}

// A page's JSON is written by hand for speed: it must be what the JSON
// library writes of the same values, byte for byte, whatever the texts
// hold: quotes and backslashes, code page 437 letters, a run of plain text.
TEST_P(TafeldApi, APageIsWhatTheJsonLibraryWritesOfIt) {
  auto server = backend.Start();
  ASSERT_NE(server->port(), 0) << server->Err();
  const std::string eve =
      "N Eve \"Quote\" Back\\slash M\x81ller\r\n"
      "M460 1780 1900 M\x81LLER\\K\x94ln/\"Old\" Town\\Bad\\\\Place\r\n"
      "S530 1800 1850 SMITH\r\n";
  const std::string fay =
      "N Fay \x84\xE1 \\ \"\r\nM460 1800 1900 M\x81LLER\\K\x94ln/\"Old\" Town\r\n"
      "S530 1820 1830 SMITH\\" +
      std::string(50, 'x') + "\r\n";
  const auto e = Upload(server->port(), eve), f = Upload(server->port(), fay);
  ASSERT_FALSE(e.id.empty() || f.id.empty());
  for (const auto& [me, other] : {std::pair{e, f}, std::pair{f, e}}) {
    const HttpResult r = Http(server->port(), "GET", "/api/tafels/" + me.id + "/matches?page=1", "",
                              {testing::Bearer(me.secret)});
    ASSERT_EQ(r.status, 200) << r.body;
    const json page = json::parse(r.body);
    EXPECT_EQ(r.body, page.dump() + "\n");
    ASSERT_EQ(page["results"].size(), 1u);
    EXPECT_EQ(page["results"][0]["id"], other.id);
    EXPECT_EQ(page["results"][0]["matches"].size(), 2u);
  }
  const HttpResult r = Http(server->port(), "GET", "/api/tafels/" + f.id + "/matches?page=1", "",
                            {testing::Bearer(f.secret)});
  EXPECT_NE(r.body.find("\"Eve \\\"Quote\\\" Back\\\\slash M\xC3\xBCller\""), std::string::npos)
      << r.body;
  EXPECT_NE(r.body.find("M\xC3\xBCLLER\\\\K\xC3\xB6ln/\\\"Old\\\" Town"), std::string::npos);
}

TEST_P(TafeldApi, MatchesOfEverySampleTafelAreThoseOfTafelMatchOverTheLibrary) {
  const std::string library = SourceDir() + "/samples/LIBRARY";
  const auto imported = RunProcess({TAFELD_BIN, "import", "--db", backend.db(), library});
  ASSERT_EQ(imported.exit_code, 0) << imported.err;
  std::map<std::string, std::string> ids, secrets;  // by path
  std::istringstream in(imported.out);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t a = line.find('\t'), b = line.find('\t', a + 1);
    ids[line.substr(b + 1)] = line.substr(0, a);
    secrets[line.substr(b + 1)] = line.substr(a + 1, b - a - 1);
  }
  ASSERT_EQ(ids.size(), 5u) << imported.out;
  auto server = backend.Start();
  ASSERT_NE(server->port(), 0) << server->Err();
  // My own tafel, uploaded.
  const std::string mine_path = SourceDir() + "/samples/MYTAFEL.TT";
  const auto mine = Upload(server->port(), TempDir::ReadAll(mine_path));
  ASSERT_FALSE(mine.id.empty());
  ids[mine_path] = mine.id;
  secrets[mine_path] = mine.secret;
  int compared = 0;
  for (const char* slack : {"0", "40"}) {
    for (const auto& [path, id] : ids) {
      SCOPED_TRACE(path + " slack " + slack);
      // Every stored tafel is matched: the library and mine.
      const auto expected =
          RunProcess({TAFEL_BIN, "match", path, library, mine_path, "--tsv", "--slack", slack});
      ASSERT_EQ(expected.exit_code, 0) << expected.err;
      const HttpResult r =
          Http(server->port(), "GET", "/api/tafels/" + id + "/matches.tsv?slack=" + slack, "",
               {testing::Bearer(secrets[path])});
      ASSERT_EQ(r.status, 200) << r.body;
      EXPECT_EQ(r.body, ByIds(expected.out, ids));
      compared += !expected.out.empty();
    }
  }
  EXPECT_GT(compared, 6);  // the samples do match each other
}

TEST(TafeldCli, HelpVersionUsageAndImportRefusals) {
  TempDir dir;
  auto help = RunProcess({TAFELD_BIN, "--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("tafeld import"), std::string::npos);
  auto version = RunProcess({TAFELD_BIN, "--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out.rfind("tafeld ", 0), 0u);
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--threads", "0"},
                                              {"--uploads-per-hour", "1000001"},
                                              {"--max-connections-per-address", "0"},
                                              {"--trusted-proxy", "proxy.example"},
                                              {"--trusted-proxy", "10.0.0.1/8"},
                                              {"--listen", "nowhere"},
                                              {"--frobnicate"},
                                              {"import"}}) {
    std::vector<std::string> argv = {TAFELD_BIN};
    argv.insert(argv.end(), bad.begin(), bad.end());
    auto r = RunProcess(argv, dir.path());
    EXPECT_EQ(r.exit_code, 2) << bad[0];
    EXPECT_NE(r.err.find("usage: tafeld"), std::string::npos);
  }
  // Every limit's own upper bound is taken.
  {
    testing::TafeldProcess at_bounds(
        {"--db", dir / "bounds.sqlite", "--uploads-per-hour", "1000000", "--messages-per-day",
         "1000000", "--max-connections", "100000", "--trusted-proxy", "::1"},
        dir.path());
    EXPECT_NE(at_bounds.port(), 0) << at_bounds.Err();
  }
  // A password in the address is never written out.
  auto unreachable =
      RunProcess({TAFELD_BIN, "--db", "postgresql://kinfold:s3cret@127.0.0.1:1/tafels", "--listen",
                  "127.0.0.1:0"},
                 dir.path());
  EXPECT_EQ(unreachable.exit_code, 1);
  EXPECT_NE(unreachable.err.find("cannot connect to postgresql://kinfold@127.0.0.1:1/tafels"),
            std::string::npos)
      << unreachable.err;
  EXPECT_EQ((unreachable.out + unreachable.err).find("s3cret"), std::string::npos);

  // Import stores the good tafels and names the others with their reasons.
  std::filesystem::create_directories(dir / "lib/sub");
  dir.Write("lib/GOOD.TT", "N Ann\r\nS530 1780 1900 SMITH\r\n");
  dir.Write("lib/sub/NONAME.tt", "S530 1780 1900 SMITH\r\n");
  dir.Write("lib/notes.txt", "not a tafel");
  auto imported = RunProcess({TAFELD_BIN, "import", "--db", dir / "t.sqlite", "lib"}, dir.path());
  EXPECT_EQ(imported.exit_code, 1);
  EXPECT_NE(imported.out.find("\tlib/GOOD.TT\n"), std::string::npos) << imported.out;
  EXPECT_EQ(std::count(imported.out.begin(), imported.out.end(), '\n'), 1);
  EXPECT_NE(imported.err.find("lib/sub/NONAME.tt:0: name: "), std::string::npos) << imported.err;
  EXPECT_NE(imported.err.find("1 tafels stored, 1 refused."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Databases, TafeldApi, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& param_info) { return param_info.param; });

}  // namespace
}  // namespace kinfold
