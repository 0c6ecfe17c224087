/*
 * Drives ServiceClient against a FakeTransport, so that the requests it builds and its reading of
 * the answers are checked without a socket. A test queues canned answers, makes its calls, and
 * then looks at the returned ServiceResult and at transport.requests. The queue gives out one
 * answer per request, first in first out, so answers must be queued in the order in which the
 * client will ask. The indexes into requests follow the same order.
 */
#include "share/service_client.h"

#include <gtest/gtest.h>

#include <string>

#include "match/match_report.h"
#include "support/fake_transport.h"

namespace kinfold {
namespace {

using testing::FakeTransport;

// The search is for the plain text, so the secret should be one that URL or JSON escaping leaves
// alone, such as s3cret. An empty secret gives false, since find meets an empty string at position
// 0.
bool HasSecretOnlyInTheHeader(const HttpRequest& request, const std::string& secret) {
  return request.bearer == secret && request.url.find(secret) == std::string::npos &&
         request.body.find(secret) == std::string::npos;
}

TEST(ServiceClient, MatchesOfEveryPageBecomeTheMatchersResultsInOrderOfIds) {
  FakeTransport transport;
  // Page 1 holds the later id; the second match of "zz" misses by a gap
  // within the slack; the name is UTF-8 of code page 437 text.
  transport.Answer(200, R"({"page": 1, "pages": 2, "researchers": 2, "results": [
    {"id": "zz", "name": "Jos\u00e9 Ruiz", "matches": [
      {"mine": {"number": 3, "line": "K400 1700 1750 KAUL"},
       "theirs": {"number": 9, "line": "K400 1760 1800 KAHL"},
       "kind": "sound", "from": 1750, "to": 1760, "places": []},
      {"mine": {"number": 2, "line": "K400 1700 1850 KAUL\\KAUBI"},
       "theirs": {"number": 5, "line": "K400 1800 1900 KAUL\\KAUBI"},
       "kind": "same", "from": 1800, "to": 1850, "places": ["KAUBI"]}]}]})");
  transport.Answer(200, R"({"page": 2, "pages": 2, "researchers": 2, "results": [
    {"id": "aa", "name": "Ann Bell", "matches": [
      {"mine": {"number": 4, "line": "B400 0000 0000 BELL"},
       "theirs": {"number": 7, "line": "B400 1600 1700 BELL"},
       "kind": "same", "from": null, "to": null, "places": []}]}]})");
  ServiceClient client("http://127.0.0.1:8/", transport);
  ServiceResult<std::vector<TafelMatches>> found = client.Matches("my id/1", "s3cret", 20);
  ASSERT_TRUE(found.ok()) << found.error().message;
  ASSERT_EQ(transport.requests.size(), 2u);
  // The id is one path segment: its space becomes %20 and its slash %2F, so it cannot split the
  // path. The slash that ends the server's address is not doubled before api.
  EXPECT_EQ(transport.requests[0].url,
            "http://127.0.0.1:8/api/tafels/my%20id%2F1/matches?slack=20&page=1");
  EXPECT_EQ(transport.requests[1].url,
            "http://127.0.0.1:8/api/tafels/my%20id%2F1/matches?slack=20&page=2");
  for (const HttpRequest& r : transport.requests)
    EXPECT_TRUE(HasSecretOnlyInTheHeader(r, "s3cret"));

  // Page 1 brought zz and page 2 aa, so the order must come from the ids and not from arrival.
  ASSERT_EQ(found->size(), 2u);
  const TafelMatches& aa = (*found)[0];
  const TafelMatches& zz = (*found)[1];
  EXPECT_EQ(aa.path, "aa");
  // The page gave null for both years, which must come out as no known overlap, not as the years 0
  // to 0.
  EXPECT_FALSE(aa.matches[0].overlap());
  EXPECT_EQ(zz.header_lines, std::vector<std::string>{"N Jos\x82 Ruiz"});
  // Same before sound, as the matcher orders them, and the gap known; the
  // pair of lines named that the page left out but that meets by the rules
  // (2 and 9) is a match as tafel match finds it.
  ASSERT_EQ(zz.matches.size(), 3u);
  EXPECT_EQ(zz.Mine(zz.matches[0]).number, 2);
  EXPECT_EQ(zz.SharedPlaces(zz.matches[0]), std::vector<std::string_view>{"KAUBI"});
  EXPECT_FALSE(zz.matches[0].gap());
  EXPECT_FALSE(zz.matches[1].gap());
  EXPECT_TRUE(zz.matches[2].gap());
  // For the pair with a gap the year columns hold the ends of the gap, 1750 and 1760. The places
  // column may be empty, but the tab before it is still written.
  EXPECT_EQ(FormatMatchesTsv(zz),
            "zz\t2\t5\tsame\t1800\t1850\tKAUBI\nzz\t2\t9\tsound\t1760\t1800\t\n"
            "zz\t3\t9\tsound\t1750\t1760\t\n");
}

TEST(ServiceClient, FailuresSayWhatTheServerAnsweredOrWhyItDidNot) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    // When set, the transport gives no answer at all, and status and body go unused.
    std::optional<TransportFailure> failure;
    ServiceFailure expected;
    std::string says;
  };
  // The 422 with reasons is a refusal. The 503 and 404 are kStatus, with the server's own error
  // text where the body has one and a plain wording where it is HTML. A 201 is still a bad answer
  // when its body is not JSON or lacks the id.
  const Case cases[] = {
      {"refused", 422,
       R"({"error": "the tafel was refused", "reasons": [{"line": 3, "rule": "soundex",
           "message": "K400 is not the code of BELL"}, {"line": 0, "rule": "name",
           "message": "no N line"}]})",
       std::nullopt, ServiceFailure::kRefused, "the tafel was refused"},
      {"busy", 503, R"({"error": "the database is busy"})", std::nullopt, ServiceFailure::kStatus,
       "answered 503: the database is busy"},
      {"not found, not JSON", 404, "<html>nope</html>", std::nullopt, ServiceFailure::kStatus,
       "answered 404: not found"},
      {"garbage", 201, "\x01\x02garbage", std::nullopt, ServiceFailure::kBadAnswer,
       "is not one of the matching service"},
      {"no id", 201, R"({"secret": "s", "lines": 3})", std::nullopt, ServiceFailure::kBadAnswer,
       "is not one of the matching service"},
      {"unreachable", 0, "", TransportFailure::kUnreachable, ServiceFailure::kUnreachable,
       "cannot reach http://s.example"},
      {"timed out", 0, "", TransportFailure::kTimedOut, ServiceFailure::kTimedOut,
       "did not answer in time"},
      {"stopped", 0, "", TransportFailure::kStopped, ServiceFailure::kStopped, "stopped"},
  };
  for (const Case& c : cases) {
    FakeTransport transport;
    if (c.failure) {
      transport.Fail(*c.failure);
    } else {
      transport.Answer(c.status, c.body);
    }
    ServiceClient client("http://s.example", transport);
    ServiceResult<Uploaded> up = client.Upload("N Ann\r\n", false);
    // This ends the whole test on an upload that succeeds, because the lines after it read
    // error(). A failed EXPECT lets the other cases run.
    ASSERT_FALSE(up.ok()) << c.name;
    EXPECT_EQ(up.error().failure, c.expected) << c.name;
    EXPECT_NE(up.error().message.find(c.says), std::string::npos)
        << c.name << ": " << up.error().message;
    if (c.expected == ServiceFailure::kRefused) {
      ASSERT_EQ(up.error().reasons.size(), 2u);
      EXPECT_EQ(DescribeFinding(up.error().reasons[0]),
                "line 3: soundex: K400 is not the code of BELL");
      EXPECT_EQ(up.error().reasons[1].line, 0);
    }
  }
}

TEST(ServiceClient, UploadsTheBytesAndReplacesWithTheSecretInTheHeaderAlone) {
  FakeTransport transport;
  transport.Answer(201, R"({"id": "t1", "secret": "k3y", "lines": 2, "hidden": true,
      "warnings": [{"line": 2, "rule": "length", "message": "over 79"}]})");
  transport.Answer(200, R"({"id": "t1", "lines": 3, "hidden": false, "warnings": []})");
  transport.Answer(204, "");
  ServiceClient client("https://s.example/tafel", transport);
  const std::string bytes = "N Ann\r\nB400 1600 1700 BELL\r\n";
  ServiceResult<Uploaded> up = client.Upload(bytes, true);
  ASSERT_TRUE(up.ok()) << up.error().message;
  EXPECT_EQ(up->id, "t1");
  EXPECT_EQ(up->secret, "k3y");
  EXPECT_TRUE(up->hidden);
  ASSERT_EQ(up->warnings.size(), 1u);
  EXPECT_EQ(DescribeFinding(up->warnings[0]), "line 2: length: over 79");
  EXPECT_EQ(transport.requests[0].method, "POST");
  EXPECT_EQ(transport.requests[0].url, "https://s.example/tafel/api/tafels?hidden=1");
  EXPECT_EQ(transport.requests[0].body, bytes);
  EXPECT_EQ(transport.requests[0].bearer, "");

  // With nullopt the query leaves hidden out, where true gave ?hidden=1 above. The answer to a
  // replace carries no secret, and that must not make it a bad answer.
  ServiceResult<Uploaded> replaced = client.Replace("t1", "k3y", bytes + "N x\r\n", std::nullopt);
  ASSERT_TRUE(replaced.ok());
  EXPECT_EQ(replaced->lines, 3);
  EXPECT_EQ(transport.requests[1].method, "PUT");
  EXPECT_EQ(transport.requests[1].url, "https://s.example/tafel/api/tafels/t1");
  EXPECT_TRUE(HasSecretOnlyInTheHeader(transport.requests[1], "k3y"));

  // A 204 has no body, so success here cannot depend on parsing one.
  ASSERT_TRUE(client.Withdraw("..", "k3y").ok());
  // An id cannot climb out of the path it is put in.
  EXPECT_EQ(transport.requests[2].url, "https://s.example/tafel/api/tafels/%2E%2E");
  EXPECT_EQ(transport.requests[2].method, "DELETE");
}

TEST(ServiceClient, MessagesTravelAsUtf8Json) {
  FakeTransport transport;
  transport.Answer(201, R"({"id": "m1"})");
  transport.Answer(200, R"({"messages": [{"id": "m1", "from": "t2", "name": "Ann Bell",
      "text": "Hello \"you\"\nline 2", "sent": "2026-12-25T21:00:00Z"}]})");
  ServiceClient client("http://s", transport);
  // The literal is split because e is a hex digit: joined, \x9fe would be read as one escape.
  ServiceResult<std::string> sent = client.SendMessage("t1", "k", "t2",
                                                       "Gr\xc3\xbc\xc3\x9f"
                                                       "e");
  ASSERT_TRUE(sent.ok());
  EXPECT_EQ(*sent, "m1");
  EXPECT_EQ(transport.requests[0].body,
            "{\"text\":\"Gr\xc3\xbc\xc3\x9f"
            "e\",\"to\":\"t2\"}");
  EXPECT_EQ(transport.requests[0].content_type, "application/json");
  ServiceResult<std::vector<ReceivedMessage>> got = client.Messages("t1", "k");
  ASSERT_TRUE(got.ok());
  ASSERT_EQ(got->size(), 1u);
  EXPECT_EQ((*got)[0].text, "Hello \"you\"\nline 2");
  EXPECT_EQ((*got)[0].from, "t2");
}

TEST(ServiceClient, ServerAddressesAreHttpOrHttpsWithAHost) {
  for (const char* good : {"http://127.0.0.1:8080", "https://tafels.example.org/x/", "HTTPS://A"}) {
    EXPECT_TRUE(IsServerAddress(good)) << good;
  }
  // A query is refused as well as an empty host, a space or a line break: the client appends its
  // own path and query to the address.
  for (const char* bad : {"", "ftp://x", "http://", "https:///x", "file:///etc/passwd",
                          "http://a b", "http://a/?x", "tafels.example.org", "http://a\n"}) {
    EXPECT_FALSE(IsServerAddress(bad)) << bad;
  }
}

}  // namespace
}  // namespace kinfold
