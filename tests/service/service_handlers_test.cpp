// The handlers as plain functions of a request and the store: no socket.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "service/service.h"
#include "service/tafel_admission.h"
#include "support/temp_dir.h"

namespace kinfold {
namespace {

using nlohmann::json;

// Builds a request by hand, with no headers. The client address is fixed, so requests made here
// count against one client's limits until a test sets another address.
HttpRequest Request(std::string method, std::string target, std::string body = "") {
  HttpRequest r;
  r.method = std::move(method);
  r.target = std::move(target);
  r.body = std::move(body);
  r.client = "192.0.2.1";
  return r;
}

TEST(TafelAdmission, RefusesWhatCannotBeMatchedAndWarnsOfTheRest) {
  // The bytes go in as they are, and the expected findings are compared as whole lists, so their
  // order counts too.
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> reasons;  // "LINE:RULE"
    std::vector<std::string> warnings;
  };
  // Each refused case but the empty one breaks a single rule. The three-digit year is padded to "
  // 178" to keep its column, and the last case comes to 70,029 bytes, past the limit of 65,536.
  const std::vector<Case> cases = {
      {"a good tafel", "N Me\r\nZ 1\r\nW 05 Mar 1994\r\nS530 1780 1900 SMITH\r\n", {}, {}},
      {"empty", "", {"0:name", "0:lines"}, {"0:count", "0:date"}},
      {"no N line", "Z 1\r\nW 05 Mar 1994\r\nS530 1780 1900 SMITH\r\n", {"0:name"}, {}},
      {"no data line", "N Me\r\nZ 0\r\nW 05 Mar 1994\r\n", {"0:lines"}, {}},
      {"a wrong Soundex",
       "N Me\r\nZ 1\r\nW 05 Mar 1994\r\nS531 1780 1900 SMITH\r\n",
       {"4:soundex"},
       {}},
      {"a control byte",
       "N Me\r\nZ 1\r\nW 05 Mar 1994\r\nS530 1780 1900 SM\x01ITH\r\n",
       {"4:control"},
       {}},
      {"the years the wrong way",
       "N Me\r\nZ 1\r\nW 05 Mar 1994\r\nS530 1900 1780 SMITH\r\n",
       {"4:order"},
       {}},
      {"a year of three digits",
       "N Me\r\nZ 1\r\nW 05 Mar 1994\r\nS530  178 1900 SMITH\r\n",
       {"4:year"},
       {}},
      {"CR-only line ends are lines", "N Me\rZ 1\rW 05 Mar 1994\rS530 1780 1900 SMITH\r", {}, {}},
      {"a duplicate line is a warning",
       "N Me\r\nZ 2\r\nW 05 Mar 1994\r\nS530 1780 1900 SMITH\r\nS530 1780 1900 SMITH\r\n",
       {},
       {"5:duplicate"}},
      {"past 64 KiB",
       "N Me\r\nS530 1780 1900 SMITH\\" + std::string(70000, 'Y') + "\r\n",
       {"0:size"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Admission a = AdmitTafel(c.bytes, false);
    std::vector<std::string> reasons, warnings;
    for (const auto& f : a.reasons) reasons.push_back(std::to_string(f.line) + ":" + f.rule);
    for (const auto& f : a.warnings) warnings.push_back(std::to_string(f.line) + ":" + f.rule);
    EXPECT_EQ(reasons, c.reasons);
    // Warnings are compared when a case lists some or expects acceptance. A refused case with an
    // empty list leaves them unchecked: extra warnings there do not fail the test.
    if (!c.warnings.empty() || c.reasons.empty()) {
      EXPECT_EQ(warnings, c.warnings);
    }
    EXPECT_EQ(a.accepted(), c.reasons.empty());
  }
  // A data line is 22 bytes, so 1,001 of them after the 6 of the N line make 22,028, well below 64
  // KiB: the count of lines must be what refuses it. The repeated lines only earn warnings.
  std::string many = "N Me\r\n";
  for (int i = 0; i < 1001; ++i) many += "S530 1780 1900 SMITH\r\n";
  EXPECT_EQ(AdmitTafel(many, false).reasons.at(0).rule, "lines");
  // Cutting the last 22 bytes takes off one whole line, CR LF included, which leaves 1,000 lines,
  // the most that is accepted. Change the line above and this number must follow.
  EXPECT_TRUE(AdmitTafel(many.substr(0, many.size() - 22), false).accepted());
}

TEST(TafelAdmission, KeepsTheLinesTheStoreNarrowsBy) {
  const Admission a =
      AdmitTafel("N  Ann \x8e  \r\nS530 1780 1900 smith\\York\r\nB650           BROWN\r\n", true);
  // A lower-case surname is a warning-free line the matcher upper-cases.
  ASSERT_TRUE(a.accepted());
  // The blanks around the name are gone, and the single byte 8E has become the two UTF-8 bytes of
  // an A with diaeresis.
  EXPECT_EQ(a.tafel.name, "Ann \xc3\x84");
  ASSERT_EQ(a.tafel.lines.size(), 2u);
  // The number is the line's place in the tafel, not among the data lines: the N line is 1.
  EXPECT_EQ(a.tafel.lines[0].number, 2);
  // The letter counts from A as 0, times 1,000, plus the digits: S is 18, so S530 gives 18530.
  EXPECT_EQ(a.tafel.lines[0].code, 18530);
  EXPECT_EQ(a.tafel.lines[0].surname_key, "SMITH");
  EXPECT_EQ(a.tafel.lines[0].years, (LineYears{1780, 1900}));
  // Blank year columns are kept as no years at all, not as a range of zeros.
  EXPECT_EQ(a.tafel.lines[1].years, std::nullopt);
  EXPECT_TRUE(a.tafel.hidden);
}

class Handlers : public ::testing::Test {
 protected:
  Handlers() : store(OpenTafelStore(dir / "t.sqlite", 2)), service(*store, Limits()) {}
  // Static, as the constructor calls it while the members are still being made. The small counts
  // let a test reach a limit in a few requests.
  static ServiceLimits Limits() {
    ServiceLimits l;
    l.uploads.count = 3;
    l.failed_secrets.count = 2;
    return l;
  }
  // The order of these members matters: the store's file lies in the directory and the service
  // uses the store, so they are made in this order and destroyed in reverse.
  testing::TempDir dir;
  std::unique_ptr<TafelStore> store;
  Service service;
};

TEST_F(Handlers, LimitsPerClientAnswer429WithRetryAfter) {
  const std::string tafel = "N Me\r\nS530 1780 1900 SMITH\r\n";
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(HandleRequest(Request("POST", "/api/tafels", tafel), service).status, 201);
  }
  const HttpResponse refused = HandleRequest(Request("POST", "/api/tafels", tafel), service);
  EXPECT_EQ(refused.status, 429);
  ASSERT_EQ(refused.headers.at(0).first, "Retry-After");
  // Retry-After is in seconds, so the client is told to wait more than 50 minutes.
  EXPECT_GT(std::stoi(refused.headers.at(0).second), 3000);
  // Another address may still upload.
  HttpRequest other = Request("POST", "/api/tafels", tafel);
  other.client = "192.0.2.2";
  const HttpResponse created = HandleRequest(other, service);
  ASSERT_EQ(created.status, 201);
  const std::string id = json::parse(created.body)["id"];

  // Wrong secrets: two are answered 404, then 429 even for the right one.
  HttpRequest wrong = Request("GET", "/api/tafels/" + id + "/matches");
  wrong.headers.emplace_back("authorization", "Bearer nope");
  // This client has no uploads left, yet gets 404 and not 429: wrong secrets are counted apart
  // from uploads.
  EXPECT_EQ(HandleRequest(wrong, service).status, 404);
  EXPECT_EQ(HandleRequest(wrong, service).status, 404);
  HttpRequest right = Request("GET", "/api/tafels/" + id + "/matches");
  right.headers.emplace_back("authorization",
                             "Bearer " + json::parse(created.body)["secret"].get<std::string>());
  // The limit is applied before a right secret can help, so a client past it cannot learn from the
  // answer that it found the secret.
  EXPECT_EQ(HandleRequest(right, service).status, 429);
  right.client = "192.0.2.3";
  // The same tafel and secret work from a fresh address: the count belongs to the client, not to
  // the tafel.
  EXPECT_EQ(HandleRequest(right, service).status, 200);
}

TEST_F(Handlers, AStoreThatCannotAnswerIs503) {
  // Every call that would need the database throws StoreUnavailable; only Describe and Ping
  // return. A method added to the interface as pure virtual must be overridden here too.
  class Gone : public TafelStore {
   public:
    std::string Describe() const override { return "gone"; }
    std::int64_t SummaryClock() override { Fail(); }
    void Insert(const std::string&, const std::string&, const NewTafel&,
                const SummaryBuild&) override {
      Fail();
    }
    void InsertMany(std::span<const Insertion>, const PairingFor&) override { Fail(); }
    bool Replace(const std::string&, const NewTafel&, const SummaryBuild&) override { Fail(); }
    bool Remove(const std::string&) override { Fail(); }
    bool SaveSummary(const std::string&, const SummaryBuild&) override { Fail(); }
    std::optional<SummaryPage> ReadSummary(const std::string&, int, int) override { Fail(); }
    std::optional<TafelRecord> Find(const std::string&, bool) override { Fail(); }
    std::optional<std::vector<std::string>> CandidateTafels(std::span<const StoredLine>, int,
                                                            std::size_t, std::size_t) override {
      Fail();
    }
    std::int64_t TafelCount() override { Fail(); }
    std::vector<StoredTafel> ReadTafels(std::span<const std::string>) override { Fail(); }
    std::vector<StoredTafel> ReadTafelRange(const std::string&, bool, const std::string&,
                                            std::size_t) override {
      Fail();
    }
    std::map<std::string, std::string> Names(std::span<const std::string>) override { Fail(); }
    void AddMessage(const std::string&, const MessageRecord&) override { Fail(); }
    std::vector<MessageRecord> Messages(const std::string&) override { Fail(); }
    bool RemoveMessage(const std::string&, const std::string&) override { Fail(); }
    bool HasWritten(const std::string&, const std::string&) override { Fail(); }
    std::vector<SurnameCount> Surnames(int) override { Fail(); }
    StoreCounts Counts() override { Fail(); }
    bool Ping() override { return false; }

   private:
    // Being noreturn, it lets the overrides that return a value end without a return statement.
    [[noreturn]] static void Fail() { throw StoreUnavailable("gone"); }
  } gone;
  Service down(gone, ServiceLimits{});
  const HttpResponse r =
      HandleRequest(Request("POST", "/api/tafels", "N Me\r\nS530 1780 1900 SMITH\r\n"), down);
  EXPECT_EQ(r.status, 503);
  EXPECT_EQ(r.content_type, "application/json");
  EXPECT_NE(r.body.find("\"error\""), std::string::npos);
  // Ping reports false without throwing, and the health check must turn that into 503 as well.
  EXPECT_EQ(HandleRequest(Request("GET", "/healthz"), down).status, 503);
  // Metrics must still be served while the store is down, although Counts throws.
  EXPECT_EQ(HandleRequest(Request("GET", "/metrics"), down).status, 200);
}

// Runs SQL on the database file from a connection of the test's own.
class SideConnection {
 public:
  explicit SideConnection(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
  ~SideConnection() { sqlite3_close(db_); }
  // The destructor closes the handle, so a copy would close it a second time.
  SideConnection(const SideConnection&) = delete;
  SideConnection& operator=(const SideConnection&) = delete;
  // Hands back SQLite's result code for the caller to check; rows and error text are dropped.
  int Run(const std::string& sql) {
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  }

 private:
  sqlite3* db_ = nullptr;
};

TEST(SqliteStore, ADatabaseOfANewerSchemaOrNoDatabaseIsRefused) {
  testing::TempDir dir;
  // Opening creates the database with its schema; reset closes it again before the version is
  // changed from outside.
  OpenTafelStore(dir / "t.sqlite", 1).reset();
  {
    SideConnection side(dir / "t.sqlite");
    ASSERT_EQ(side.Run("UPDATE schema_version SET version = 99"), SQLITE_OK);
  }
  try {
    OpenTafelStore(dir / "t.sqlite", 1);
    ADD_FAILURE() << "a newer schema was taken";
  } catch (const StoreRefused& e) {
    EXPECT_NE(std::string(e.what()).find("schema version 99, newer than this tafeld knows"),
              std::string::npos)
        << e.what();
  }
  // 4,096 bytes of text lack the header that a SQLite file starts with.
  dir.Write("text.sqlite", std::string(4096, 'x'));
  EXPECT_THROW(OpenTafelStore(dir / "text.sqlite", 1), StoreRefused);
}

TEST(SqliteStore, ABusyDatabaseIs503AndTheServiceGoesOn) {
  testing::TempDir dir;
  auto store = OpenTafelStore(dir / "t.sqlite", 2);
  Service service(*store, ServiceLimits{});
  const std::string tafel = "N Me\r\nS530 1780 1900 SMITH\r\n";
  SideConnection side(dir / "t.sqlite");
  // Holds the write lock until the ROLLBACK below. In SQLite's WAL mode other connections can
  // still read meanwhile; in its other journal modes they could not.
  ASSERT_EQ(side.Run("BEGIN EXCLUSIVE"), SQLITE_OK);
  const auto start = std::chrono::steady_clock::now();
  const HttpResponse busy = HandleRequest(Request("POST", "/api/tafels", tafel), service);
  EXPECT_EQ(busy.status, 503);
  EXPECT_NE(busy.body.find("\"error\""), std::string::npos);
  // The upload may wait a while for the lock, but has to give up within 8 seconds and not hang.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  // Reading goes on meanwhile.
  EXPECT_EQ(HandleRequest(Request("GET", "/api/surnames/S530"), service).status, 200);
  ASSERT_EQ(side.Run("ROLLBACK"), SQLITE_OK);
  EXPECT_EQ(HandleRequest(Request("POST", "/api/tafels", tafel), service).status, 201);
  // One tafel, not two: the upload answered with 503 left nothing behind.
  EXPECT_EQ(store->Counts().tafels, 1);
}

}  // namespace
}  // namespace kinfold
