// Sharing from the File menu: Share, Match on the server with Write, and
// Messages, against canned answers of the service.
#include <sys/stat.h>

#include "document/tafel_file.h"
#include "host/clock.h"
#include "share/http_transport.h"
#include "support/fake_transport.h"
#include "support/golden.h"
#include "ui/ttmatch.h"
#include "ui/ttmsgs.h"
#include "ui/ui_fixture.h"

namespace kinfold::testing {
namespace {

// Drives the sharing commands by keys while a FakeTransport plays the server: it gives out the
// answers a test has queued and keeps the requests it was sent for the test to read. The fixture
// writes the settings and a tafel, and StartSharing has the main window build its transports
// around that fake. A successful Share stores an id and a secret in shares.ini, and later requests
// for the same tafel use them, so the tests of Write and Messages call ShareTheTafel first.
constexpr const char* kServer = "https://tafels.example.org";

// Hands each command the test's transport; a slow one waits for the stop
// (Esc) as a request that takes long does.
class ForwardingTransport : public HttpTransport {
 public:
  // A wrapper is made by the factory and belongs to whoever asked for it, while the fake is only
  // referred to: its answers and recorded requests outlive the single command.
  ForwardingTransport(FakeTransport& to, std::function<bool()> keep_going, bool slow)
      : to_(to), keep_going_(std::move(keep_going)), slow_(slow) {}
  bool Send(const HttpRequest& request, HttpResponse& response, TransportError& error) override {
    if (slow_) {
      // Asks keep_going up to 1000 times. The first false ends the request before it reaches the
      // fake, so nothing is recorded and no answer is used up. The limit keeps a test from hanging
      // when no stop comes: the request then goes out and the test's expectations fail.
      for (int i = 0; i < 1000; ++i) {
        if (!keep_going_()) {
          error = {TransportFailure::kStopped, "stopped"};
          return false;
        }
      }
    }
    return to_.Send(request, response, error);
  }

 private:
  FakeTransport& to_;
  std::function<bool()> keep_going_;
  bool slow_;
};

class ShareTest : public MainWindowTest {
 protected:
  // The base class is built first, so dir can be used for config_. The variable is set before any
  // test starts the program, which keeps shares.ini inside the test directory and away from the
  // user's own settings.
  ShareTest() : config_("XDG_CONFIG_HOME", (dir / "cfg").c_str()) {
    dir.Write("KINFOLD.INI",
              std::string("[DataLocations]\r\n[Sharing]\r\nServer=") + kServer + "\r\n");
    dir.Write("MINE.TT", "N Ann Bell\r\nB400 1600 1700 BELL\r\nK400 1700 1850 KAUL\\KAUBI\r\n");
  }
  void StartSharing(const std::string& file = "MINE.TT") {
    Start(file);
    // The lambda reads slow when a transport is made, not when the factory is set, so a test may
    // still change it after StartSharing.
    main->set_transport_factory([this](std::function<bool()> keep_going) {
      return std::make_unique<ForwardingTransport>(transport, std::move(keep_going), slow);
    });
  }
  void Share() {
    Press(Key::Alt('F'));
    Type("a");
  }
  // Leaves the tafel known as t1 with the secret k1, and the closing Enter puts away the box that
  // reports it. Later commands are checked for these two values in their URL and bearer.
  void ShareTheTafel() {
    transport.Answer(201, R"({"id": "t1", "secret": "k1", "lines": 2, "hidden": false,
                              "warnings": []})");
    Share();
    Press(keys::kReturn);
  }
  // The tests take an empty result to mean that no share was stored.
  std::string Shares() const { return TempDir::ReadAll(dir / "cfg/kinfold/shares.ini"); }

  FakeTransport transport;
  bool slow = false;

 private:
  ScopedEnv config_;
};

TEST_F(ShareTest, ShareTellsTheIdAndWarningsAndShareAgainReplacesTheLines) {
  StartSharing();
  // Status 201 with a warning is still a success: the box shows the warning beside the id, and the
  // share is stored.
  transport.Answer(201, R"({"id": "t1", "secret": "k1", "lines": 2, "hidden": false,
      "warnings": [{"line": 3, "rule": "length", "message": "the line is over 79 characters"}]})");
  Share();
  Check([&] {
    EXPECT_TRUE(backend.Shows("SHARING TAFEL"));
    EXPECT_TRUE(backend.Shows("Shared on https://tafels.example.org"));
    EXPECT_TRUE(backend.Shows("as t1: 2 lines."));
    EXPECT_TRUE(backend.Shows("Line 3: length: the line is over 79 characters"));
    // The secret goes into shares.ini but must not appear on the screen.
    EXPECT_FALSE(backend.Shows("k1"));
    // The document as Save would write it goes up.
    ASSERT_EQ(transport.requests.size(), 1u);
    EXPECT_EQ(transport.requests[0].body, FormatTafelFile(doc(), Today()));
    EXPECT_NE(Shares().find("Id=t1\nSecret=k1\n"), std::string::npos);
  });
  Press(keys::kReturn);
  // This answer carries no secret, so the k1 checked below can only come from the first Share. The
  // stored id is what turns the second request into a PUT.
  transport.Answer(200, R"({"id": "t1", "lines": 2, "hidden": false, "warnings": []})");
  Share();
  Check([&] {
    EXPECT_TRUE(backend.Shows("Replaced on https://tafels.example.org"));
    EXPECT_EQ(transport.requests.back().method, "PUT");
    EXPECT_EQ(transport.requests.back().bearer, "k1");
  });
  Press(keys::kReturn);
  Run();
  struct stat st;
  ASSERT_EQ(stat((dir / "cfg/kinfold/shares.ini").c_str(), &st), 0);
  // The mask drops the file type and keeps the permission bits: the file holds a secret, so only
  // its owner may read or write it.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_FALSE(doc().modified());
}

TEST_F(ShareTest, AFailureIsABoxWithTheReasonAndChangesNothing) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::string says;
  };
  const Case cases[] = {
      {"refused", 422,
       R"({"error": "the tafel was refused", "reasons": [{"line": 2, "rule": "soundex",
           "message": "B400 is not the code of BELL"}]})",
       "Line 2: soundex: B400 is not the code of BELL"},
      {"busy", 503, R"({"error": "the database is busy"})", "answered 503: the database is busy"},
      {"unreachable", 0, "", "cannot reach https://tafels.example.org"},
  };
  StartSharing();
  // Run comes only after the loop, so the answers of all the cases are queued before the first is
  // used. They have to be taken in the order of the table to fit the checks.
  for (const Case& c : cases) {
    // A status of 0 marks the case in which no answer arrives at all, so the transport fails
    // instead of answering.
    if (c.status == 0) {
      transport.Fail(TransportFailure::kUnreachable);
    } else {
      transport.Answer(c.status, c.body);
    }
    Share();
    Check([&] {
      EXPECT_TRUE(backend.Shows("SHARING TAFEL")) << c.name;
      EXPECT_TRUE(backend.Shows(c.says)) << c.name << "\n" << backend.Text();
    });
    Press(keys::kReturn);
  }
  Run();
  EXPECT_EQ(Shares(), "");
  EXPECT_FALSE(doc().modified());
}

TEST_F(ShareTest, WithoutAServerOrAFileNothingIsSent) {
  // Replaces the fixture's settings, which name a server, before the program starts.
  dir.Write("KINFOLD.INI", "[DataLocations]\r\n");
  StartSharing();
  Share();
  Check([&] {
    EXPECT_TRUE(backend.Shows("SHARING TAFEL"));
    EXPECT_TRUE(backend.Shows("no server is set"));
  });
  Press(keys::kReturn);
  Run();
  EXPECT_TRUE(transport.requests.empty());
}

TEST_F(ShareTest, ADocumentWithoutANameIsSavedFirst) {
  StartSharing("");
  doc().SetHeader(0, "N Ann");  // a tafel with its submitter's name saves without a question
  doc().AddLine("B400 1600 1700 BELL");
  doc().set_modified(true);
  // Declining the save shares nothing.
  Share();
  Check([&] { EXPECT_TRUE(backend.Shows("Save changes?")); });
  Type("n");
  Check([&] {
    EXPECT_TRUE(backend.Shows("save it first"));
    EXPECT_TRUE(transport.requests.empty());
  });
  Press(keys::kReturn);
  // Saving it under a name shares the file of that name.
  transport.Answer(201, R"({"id": "t7", "secret": "k7", "lines": 1, "warnings": []})");
  Share();
  Type("y");
  Check([&] { EXPECT_TRUE(backend.Shows("SAVE FILE")); });
  Type("NEW.TT");
  Press(keys::kReturn);
  Check([&] {
    EXPECT_TRUE(backend.Shows("as t7: 1 line."));
    // Still one request in all: the attempt that was declined above sent nothing.
    EXPECT_EQ(transport.requests.size(), 1u);
  });
  Press(keys::kReturn);
  Run();
  EXPECT_EQ(doc().FileName(), "NEW.TT");
  // A share is filed under the path of its tafel, here a section that ends in /NEW.TT, so there
  // has to be a file name before anything can be stored.
  EXPECT_NE(Shares().find("/NEW.TT]\nServer=https://tafels.example.org\nId=t7\n"),
            std::string::npos)
      << Shares();
}

TEST_F(ShareTest, EscStopsARequestThatTakesLong) {
  StartSharing();
  slow = true;
  // Stays unused when the stop works. If Esc were missed, this answer would make the share
  // succeed, and both the box and shares.ini would show it.
  transport.Answer(201, R"({"id": "t1", "secret": "k1", "lines": 2, "warnings": []})");
  Share();
  Press(keys::kEscape);  // read while the request waits
  Check([&] {
    EXPECT_TRUE(backend.Shows("SHARING TAFEL"));
    EXPECT_TRUE(backend.Shows("Stopped by Esc before the server answered."));
    EXPECT_TRUE(transport.requests.empty());
  });
  Press(keys::kReturn);
  Run();
  EXPECT_EQ(Shares(), "");
}

TEST_F(ShareTest, MatchOnTheServerListsTheMatchesAndWriteSendsAMessage) {
  StartSharing();
  ShareTheTafel();
  transport.Answer(200, R"({"page": 1, "pages": 1, "researchers": 1, "results": [
    {"id": "t2", "name": "Rosalind Abernathy", "matches": [
      {"mine": {"number": 3, "line": "K400 1700 1850 KAUL\\KAUBI"},
       "theirs": {"number": 13, "line": "K400 1700 1850 KAUL\\KAUBI"},
       "kind": "same", "from": 1700, "to": 1850, "places": ["KAUBI"]}]}]})");
  Press(Key::Fn(7));
  Check([&] { EXPECT_TRUE(backend.Shows(kServer)); });
  // Alt+S picks the server in this box; in the list of matches the same keys save the report.
  Press(Key::Alt('S'));
  Press(keys::kReturn);
  Check([&] {
    Ttmatch* form = app.Find<Ttmatch>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Label1.caption(), "1 match with 1 tafel on https://tafels.example.org");
    ASSERT_EQ(form->List1.ListCount(), 1);
    // The name is cut to 15 characters and each line to 22, as in a match with local files. The
    // kind and the years are those of the answer.
    EXPECT_EQ(form->List1.List(0),
              "Rosalind Aberna K400 1700 1850 KAUL\\KA K400 1700 1850 KAUL\\KA same  1700-1850");
    // The id in the path is the one stored by Share. The answer says it is page 1 of 1, so no
    // request for a second page follows.
    EXPECT_EQ(transport.requests.back().url,
              std::string(kServer) + "/api/tafels/t1/matches?slack=0&page=1");
  });
  transport.Answer(201, R"({"id": "m1"})");
  Press(Key::Alt('W'));
  Check([&] { EXPECT_TRUE(backend.Shows("Type your message to Rosalind Abernathy:")); });
  Type("Is your KAUL from KAUBI?");
  Press(keys::kReturn);
  Check([&] {
    EXPECT_TRUE(backend.Shows("The message to Rosalind Abernathy was sent."));
    // Compared as exact text, so the order of the keys and the missing spaces count. The receiver
    // is given by the id of the matched tafel, not by name.
    EXPECT_EQ(transport.requests.back().body, R"({"text":"Is your KAUL from KAUBI?","to":"t2"})");
    EXPECT_EQ(transport.requests.back().bearer, "k1");
  });
  Press(keys::kReturn);
  Press(keys::kEscape);
  Run();
  EXPECT_EQ(app.Find<Ttmatch>(), nullptr);
}

TEST_F(ShareTest, MatchOfATafelThatIsNotSharedListsTheLinesOfOthers) {
  StartSharing();
  // The tafel was not shared, so there is no id for the URL and the request goes to /api/match.
  // This answer gives a count of researchers in place of an id and a name, and the first column of
  // the list becomes "3 tafels".
  transport.Answer(200, R"({"matches": [{"mine": {"number": 2, "line": "B400 1600 1700 BELL"},
      "theirs": {"line": "B400 1650 1800 BELL"}, "kind": "same", "from": 1650, "to": 1700,
      "places": [], "researchers": 3}]})");
  Press(Key::Fn(7));
  Press(Key::Alt('S'));
  Press(keys::kReturn);
  Check([&] {
    Ttmatch* form = app.Find<Ttmatch>();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->List1.ListCount(), 1);
    EXPECT_TRUE(form->List1.List(0).starts_with("3 tafels        B400 1600 1700 BELL"));
    EXPECT_FALSE(form->Command3.visible());
    EXPECT_EQ(transport.requests.back().url, std::string(kServer) + "/api/match?slack=0");
  });
  Press(keys::kEscape);
  // A failure is a box of its own title.
  transport.Answer(404, R"({"error": "no such page"})");
  Press(Key::Fn(7));
  Press(Key::Alt('S'));
  Press(keys::kReturn);
  Check([&] {
    EXPECT_TRUE(backend.Shows("MATCHING TAFEL"));
    EXPECT_TRUE(backend.Shows("answered 404: no such page"));
  });
  Press(keys::kReturn);
  Run();
}

TEST_F(ShareTest, MessagesListsWhatTheTafelReceived) {
  StartSharing();
  ShareTheTafel();
  transport.Answer(200, R"({"messages": [{"id": "m1", "from": "t2", "name": "Rosalind Abernathy",
      "text": "Yes, KAUBI.\nWrite to me.", "sent": "2026-12-25T21:00:00Z"}]})");
  Press(Key::Alt('F'));
  Type("e");
  Check([&] {
    Ttmsgs* form = app.Find<Ttmsgs>();
    ASSERT_NE(form, nullptr);
    // The row must stay on one line, so the line break in the message becomes a space. The time
    // loses its T, its seconds and its Z.
    EXPECT_EQ(form->List1.List(0),
              "2026-12-25 21:00 Rosalind Abernathy   Yes, KAUBI. Write to me.");
  });
  Press(keys::kReturn);
  Check([&] {
    // The box adds the id of the sender's tafel, which the row in the list leaves out.
    EXPECT_TRUE(backend.Shows("From Rosalind Abernathy (t2), 2026-12-25 21:00:"));
    EXPECT_TRUE(backend.Shows("Write to me."));
  });
  Press(keys::kReturn);
  Press(keys::kEscape);
  Run();
  EXPECT_EQ(app.Find<Ttmsgs>(), nullptr);
}

TEST_F(ShareTest, MatchSourceGoldenScreen) {
  StartSharing();
  Press(Key::Fn(7));
  Check([&] { ExpectGoldenScreen(backend.Text(), "ui/golden/ttmatsrc.txt"); });
  Press(keys::kEscape);
  Run();
}

}  // namespace
}  // namespace kinfold::testing
