/*
 * Runs the sharing commands from end to end: settings and shares are real files in a temporary
 * directory, and the server is a FakeTransport. Each command gets the SharingContext, works out
 * the server and the stored share, and sends its request through the transport. The tests then
 * compare three things: the outcome, the last request sent, and the share left on disk.
 */
#include "share/sharing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/fake_transport.h"
#include "support/temp_dir.h"

namespace kinfold {
namespace {

using testing::FakeTransport;
using testing::TempDir;

constexpr const char* kTafel = "N Ann Bell\r\nB400 1600 1700 BELL\r\n";

// The shares file is not created here, so a test starts with no share unless it saves one. The
// server's address ends in a slash, which the outcomes and URLs must not carry on.
class SharingTest : public ::testing::Test {
 protected:
  SharingTest() {
    dir.Write("MINE.TT", kTafel);
    dir.Write("KINFOLD.INI",
              "[DataLocations]\r\n[Sharing]\r\nServer=https://tafels.example.org/\r\n");
    context.transport = &transport;
    context.settings_path = dir / "KINFOLD.INI";
    context.shares_path = dir / "cfg/shares.ini";
  }
  SharedTafel Mine() const { return {dir / "MINE.TT", kTafel}; }
  std::string Key() const { return *TafelKey(dir / "MINE.TT"); }
  // Loads the file anew at every call, so it shows what a command saved and not what it holds in
  // memory.
  std::optional<Share> Stored() const { return ShareFile::Load(context.shares_path)->Find(Key()); }

  // The context holds a pointer to the transport, so the transport is declared before it and
  // outlives it.
  TempDir dir;
  FakeTransport transport;
  SharingContext context;
};

TEST_F(SharingTest, ShareThenShareAgainReplacesTheSameShareThenWithdrawForgetsIt) {
  transport.Answer(201, R"({"id": "t1", "secret": "k1", "lines": 1, "hidden": false,
                            "warnings": []})");
  ServiceResult<ShareOutcome> first = ShareTafel(context, Mine(), std::nullopt);
  ASSERT_TRUE(first.ok()) << first.error().message;
  EXPECT_FALSE(first->replaced);
  EXPECT_EQ(first->server, "https://tafels.example.org");
  EXPECT_EQ(transport.requests.back().url, "https://tafels.example.org/api/tafels");
  EXPECT_EQ(Stored(), (Share{"https://tafels.example.org", "t1", "k1"}));
  struct stat st;
  ASSERT_EQ(stat(context.shares_path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  transport.Answer(200, R"({"id": "t1", "lines": 1, "hidden": true, "warnings": []})");
  // The id in the URL and the bearer k1 can come only from the shares file, as this call is given
  // neither. The stored share is what turns the upload into a PUT.
  ServiceResult<ShareOutcome> again = ShareTafel(context, Mine(), true);
  ASSERT_TRUE(again.ok()) << again.error().message;
  EXPECT_TRUE(again->replaced);
  EXPECT_EQ(transport.requests.back().method, "PUT");
  EXPECT_EQ(transport.requests.back().url, "https://tafels.example.org/api/tafels/t1?hidden=1");
  EXPECT_EQ(transport.requests.back().bearer, "k1");

  transport.Answer(204, "");
  // The name is in lower case while the file is MINE.TT: the key ignores case, so the same share
  // is found.
  ServiceResult<WithdrawOutcome> gone = WithdrawTafel(context, dir / "mine.tt");
  ASSERT_TRUE(gone.ok()) << gone.error().message;
  EXPECT_FALSE(gone->was_gone);
  EXPECT_EQ(transport.requests.back().method, "DELETE");
  EXPECT_FALSE(Stored());
}

TEST_F(SharingTest, AShareTheServerNoLongerKnowsIsForgottenOnWithdrawAndNotReplaced) {
  ShareFile file = *ShareFile::Load(context.shares_path);
  ASSERT_TRUE(file.Set(Key(), {"https://tafels.example.org", "t9", "k9"}));
  ASSERT_TRUE(file.Save().ok());
  transport.Answer(404, R"({"error": "no such tafel"})");
  ServiceResult<ShareOutcome> shared = ShareTafel(context, Mine(), std::nullopt);
  ASSERT_FALSE(shared.ok());
  EXPECT_NE(shared.error().message.find("no longer knows the share"), std::string::npos);
  EXPECT_EQ(transport.requests.size(), 1u);  // nothing uploaded anew behind the user's back
  // The share stays after the 404, so that the user can still withdraw it and clear the entry.
  EXPECT_TRUE(Stored());

  transport.Answer(404, R"({"error": "no such tafel"})");
  // For a withdrawal the same 404 counts as success, since the tafel is off the server either way.
  // The outcome tells the two apart by was_gone.
  ServiceResult<WithdrawOutcome> gone = WithdrawTafel(context, dir / "MINE.TT");
  ASSERT_TRUE(gone.ok());
  EXPECT_TRUE(gone->was_gone);
  EXPECT_FALSE(Stored());
}

TEST_F(SharingTest, TheServerComesFromTheCommandTheShareOrTheSettings) {
  ShareFile file = *ShareFile::Load(context.shares_path);
  ASSERT_TRUE(file.Set(Key(), {"http://127.0.0.1:9000", "t1", "k1"}));
  ASSERT_TRUE(file.Save().ok());
  // The share's own server before the settings'.
  transport.Answer(200, R"({"messages": []})");
  ASSERT_TRUE(ReadMessages(context, dir / "MINE.TT").ok());
  EXPECT_EQ(transport.requests.back().url, "http://127.0.0.1:9000/api/tafels/t1/messages");

  // Another server named: the tafel is not shared there.
  context.server = "https://other.example";
  // No answer is queued for this call or the next. A request would fail with the transport's own
  // message, so the texts expected here show that both stop at the stored share.
  ServiceResult<std::vector<ReceivedMessage>> elsewhere = ReadMessages(context, dir / "MINE.TT");
  ASSERT_FALSE(elsewhere.ok());
  EXPECT_NE(elsewhere.error().message.find("is not shared on https://other.example (it is shared "
                                           "on http://127.0.0.1:9000)"),
            std::string::npos)
      << elsewhere.error().message;
  ServiceResult<ShareOutcome> shared = ShareTafel(context, Mine(), std::nullopt);
  ASSERT_FALSE(shared.ok());
  EXPECT_NE(shared.error().message.find("withdraw it there"), std::string::npos);
  // Its lines are still matched there, without storing them.
  transport.Answer(200, R"({"matches": [{"mine": {"number": 2, "line": "B400 1600 1700 BELL"},
      "theirs": {"line": "B400 1650 1800 BELL\\KENT"}, "kind": "same", "from": 1650, "to": 1700,
      "places": [], "researchers": 3}]})");
  // The stored secret belongs to the other address, so this request must go out without a bearer.
  // The tafel's lines are sent to api/match instead of naming a stored id.
  ServiceResult<ServerMatches> matches = MatchOnServer(context, Mine(), 0);
  ASSERT_TRUE(matches.ok()) << matches.error().message;
  EXPECT_FALSE(matches->shared);
  EXPECT_EQ(transport.requests.back().url, "https://other.example/api/match?slack=0");
  EXPECT_EQ(transport.requests.back().bearer, "");
  EXPECT_EQ(FormatUnsharedTsv(matches->lines), "\t2\t\tsame\t1650\t1700\t\n");
  EXPECT_EQ(
      FormatServerReport(*matches),
      "https://other.example (not shared: the lines of other tafels)\n"
      " Mine                          Theirs                           Kind  Years     Tafels\n"
      "    2 B400 1600 1700 BELL             B400 1650 1800 BELL\\KENT  same  1650-1700      3\n"
      "\n1 line of other tafels found.\n");

  // Neither: the message says where to set it.
  context.server.reset();
  dir.Write("KINFOLD.INI", "[DataLocations]\r\n");
  // Without a path there is no key to look up a share by, so the settings are the last place a
  // server could come from.
  ServiceResult<ServerMatches> none = MatchOnServer(context, {std::nullopt, kTafel}, 0);
  ASSERT_FALSE(none.ok());
  // The / binds tighter than the +, so the path is joined before it is added to the text.
  EXPECT_NE(none.error().message.find("[Sharing] section of " + dir / "KINFOLD.INI"),
            std::string::npos)
      << none.error().message;
}

TEST_F(SharingTest, ASharesFileOthersMayReadStopsEveryCommandBeforeItAsksTheServer) {
  mkdir((dir / "cfg").c_str(), 0700);
  // The share in the file is for another tafel: the mode alone stops the commands, whatever the
  // file holds.
  dir.Write("cfg/shares.ini", "[/x.TT]\nServer=https://s\nId=i\nSecret=s\n");
  chmod(context.shares_path.c_str(), 0644);
  ServiceResult<ShareOutcome> shared = ShareTafel(context, Mine(), std::nullopt);
  ASSERT_FALSE(shared.ok());
  EXPECT_NE(shared.error().message.find("mode 0600"), std::string::npos);
  EXPECT_FALSE(MatchOnServer(context, Mine(), 0).ok());
  EXPECT_TRUE(transport.requests.empty());
}

}  // namespace
}  // namespace kinfold
