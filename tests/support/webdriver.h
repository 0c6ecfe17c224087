#pragma once

#include <sys/types.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kinfold::testing {

// A headless Chromium driven through chromedriver over W3C WebDriver (plain
// HTTP on the loopback). The driver runs in a process group of its own,
// with a fresh profile directory; the destructor ends the session and kills
// the group, the browser with it, even when a test fails half way.
class Browser {
 public:
  // An element found on the page, by its WebDriver reference.
  struct Element {
    std::string id;
  };

  struct Options {
    int width = 1000, height = 900;  // of the window
    bool javascript = true;          // false: pages run no script at all
    std::string chromium = "/usr/bin/chromium";
    std::string chromedriver = "/usr/bin/chromedriver";
  };

  // Starts chromedriver on a free loopback port and opens one session with
  // the browser. Throws std::runtime_error with chromedriver's words when
  // either fails.
  explicit Browser(const Options& options);
  Browser() : Browser(Options{}) {}
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // Whether both programs are installed where they are looked for.
  static bool Available(const std::string& chromium = "/usr/bin/chromium",
                        const std::string& chromedriver = "/usr/bin/chromedriver");

  void Navigate(const std::string& url);
  std::string Url();
  std::string Title();
  std::string Source();

  // The first element the CSS selector finds; throws when there is none.
  Element Find(const std::string& css);
  std::vector<Element> FindAll(const std::string& css);
  // Waits (polling) up to timeout for an element the selector finds.
  Element WaitFor(const std::string& css,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10));

  void Click(const Element& e);
  // Clicks an element that leaves the page (a link, a form's button),
  // waits up to timeout for the old page to go, and then as long for the
  // next one to have an element the selector finds. A click may return
  // before the browser has left the page: waiting for an element that both
  // pages have would then find it on the old one.
  Element Follow(const Element& e, const std::string& css,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
  void Clear(const Element& e);
  // Types text into a field; into a file input, the path of a file to send.
  void Type(const Element& e, const std::string& text);
  std::string Text(const Element& e);  // as rendered, what a reader sees
  std::string Property(const Element& e, const std::string& name);

  // The rendered text of the whole page.
  std::string PageText() { return Text(Find("body")); }

  // Runs a script in the page (scripts must be on) and returns what it
  // returns: a text as it is, anything else as JSON.
  std::string Execute(const std::string& script);

  // Writes a PNG of the window to path.
  void Screenshot(const std::string& path);

  // The browser's console log of the session (errors such as a blocked
  // style or script), one entry per line.
  std::string ConsoleLog();

 private:
  nlohmann::json Call(const std::string& method, const std::string& path,
                      const nlohmann::json& body = nullptr);
  nlohmann::json SessionCall(const std::string& method, const std::string& path,
                             const nlohmann::json& body = nullptr);
  void Stop();

  pid_t driver_ = -1;
  int port_ = 0;
  std::string profile_;
  std::string session_;
  std::string driver_log_;
};

// Decodes standard base64 (with padding; whitespace is skipped).
std::string DecodeBase64(const std::string& text);

}  // namespace kinfold::testing
