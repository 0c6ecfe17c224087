/*
 * Controls a headless Chromium through a chromedriver child process, using WebDriver's JSON over
 * HTTP on a loopback port. The constructor makes a temporary profile, starts the driver, polls its
 * status until it is ready and opens a session, whose id then prefixes the path of each page
 * command. Page methods pass through SessionCall to Call, which sends the request with Http and
 * either returns the answer's "value" or throws. Elements are ids handed out by the driver, so
 * they are of use only while their page lasts. Stop undoes the start in order: session, processes,
 * profile directory.
 */
#include "support/webdriver.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace kinfold::testing {
namespace {

// The key W3C WebDriver gives an element reference under.
constexpr const char* kElementKey = "element-6066-11e4-a52e-4f735466cecf";

// The zeroed address asks for port 0, which makes the system choose a free one, and getsockname
// reads back the choice. The socket is closed before returning so that the driver can bind the
// port itself.
int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
    if (fd >= 0) close(fd);
    throw std::runtime_error("no free loopback port");
  }
  close(fd);
  return ntohs(addr.sin_port);
}

// libcurl may deliver a body in several pieces, so each is appended. Returning any other number
// than the bytes received would make it abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// One HTTP exchange with the driver; the status and the body.
std::pair<long, std::string> Http(const std::string& method, const std::string& url,
                                  const std::string& body) {
  CURL* curl = curl_easy_init();
  if (!curl) throw std::runtime_error("curl_easy_init failed");
  std::string answer;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
  // Keeps a proxy named in the environment from taking requests meant for the loopback address.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  if (method != "GET") {
    // libcurl does not copy this buffer, so body must live until the transfer is done. The option
    // also turns the request into a POST, and the custom method set above supplies the word
    // actually sent, such as DELETE.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  // Status 0 means that no complete HTTP answer came, and the second value is then libcurl's error
  // text instead of a body.
  if (code != CURLE_OK) return {0, curl_easy_strerror(code)};
  return {status, answer};
}

}  // namespace

bool Browser::Available(const std::string& chromium, const std::string& chromedriver) {
  return access(chromium.c_str(), X_OK) == 0 && access(chromedriver.c_str(), X_OK) == 0;
}

Browser::Browser(const Options& options) {
  const std::string& chromium = options.chromium;
  const std::string& chromedriver = options.chromedriver;
  std::string pattern =
      (std::filesystem::temp_directory_path() / "kinfold-browser-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  profile_ = pattern;
  driver_log_ = profile_ + "/chromedriver.log";
  port_ = FreeLoopbackPort();
  driver_ = fork();
  if (driver_ == 0) {
    // The driver leads a process group of its own, which the browser processes it starts join, so
    // that Stop can signal them together.
    setpgid(0, 0);
    // Its banner and the browser's chatter go to a file beside its log.
    const int out = open((profile_ + "/chromedriver.out").c_str(), O_WRONLY | O_CREAT, 0600);
    if (out >= 0) dup2(out, 1), dup2(out, 2);
    const std::string port = "--port=" + std::to_string(port_);
    const std::string log = "--log-path=" + driver_log_;
    execl(chromedriver.c_str(), chromedriver.c_str(), port.c_str(), log.c_str(),
          "--allowed-ips=127.0.0.1", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (driver_ < 0) throw std::runtime_error("fork failed");
  // Parent and child both set the group, because either may run first; after this line a signal to
  // the group finds it, whatever the child has done so far.
  setpgid(driver_, driver_);
  // A constructor that throws runs no destructor, so the driver and the profile have to be cleared
  // up by the handler below.
  try {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      const auto [status, body] =
          Http("GET", "http://127.0.0.1:" + std::to_string(port_) + "/status", "");
      // The status is tested first, so while the driver is not yet listening, and Http returns 0
      // with an error text, nothing is parsed and the loop tries again.
      if (status == 200 && nlohmann::json::parse(body, nullptr, false)
                               .value("value", nlohmann::json::object())
                               .value("ready", false)) {
        break;
      }
      if (std::chrono::steady_clock::now() > deadline)
        throw std::runtime_error("chromedriver did not start");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::vector<std::string> args = {
        "--headless=new",
        "--disable-gpu",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-dev-shm-usage",
        "--user-data-dir=" + profile_ + "/profile",
        "--window-size=" + std::to_string(options.width) + "," + std::to_string(options.height)};
    // Chromium refuses to start with its sandbox when run as root.
    if (geteuid() == 0) args.push_back("--no-sandbox");
    // A brace list whose elements are all pairs starting with a string becomes a JSON object,
    // which is why the nesting is so deep. The JavaScript preference is 1 to allow and 2 to block.
    // The logging preference is what gives ConsoleLog entries of every level to fetch.
    const nlohmann::json capabilities = {
        {"capabilities",
         {{"alwaysMatch",
           {{"browserName", "chrome"},
            {"goog:chromeOptions",
             {{"binary", chromium},
              {"args", args},
              {"prefs",
               {{"profile.managed_default_content_settings.javascript",
                 options.javascript ? 1 : 2}}}}},
            {"goog:loggingPrefs", {{"browser", "ALL"}}}}}}}};
    const nlohmann::json answer = Call("POST", "/session", capabilities);
    // Set only after the session was opened, so a failed start makes Stop skip the DELETE.
    session_ = answer.at("sessionId").get<std::string>();
  } catch (...) {
    Stop();
    throw;
  }
}

Browser::~Browser() { Stop(); }

// Each step clears its field, so a repeated call does nothing. The session is closed while the
// driver can still answer, and the profile goes last, when no browser process is left to write in
// it.
void Browser::Stop() {
  if (!session_.empty()) {
    // The result is ignored: a driver that has already died must not keep the rest from being
    // cleaned up.
    Http("DELETE", "http://127.0.0.1:" + std::to_string(port_) + "/session/" + session_, "");
    session_.clear();
  }
  if (driver_ > 0) {
    // A negative pid addresses the whole group, not just the driver.
    kill(-driver_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (waitpid(driver_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(-driver_, SIGKILL);
        waitpid(driver_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The browser's own processes are in the group too; none may outlive it.
    kill(-driver_, SIGKILL);
    driver_ = -1;
  }
  if (!profile_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(profile_, ec);
    profile_.clear();
  }
}

// The path starts after the port. A null body is sent as "{}", since the driver expects a JSON
// object with a POST; for GET, Http sends no body at all. An answer that is not JSON or has no
// "value" throws with its raw text, and a reported error throws with the driver's own error name
// and message.
nlohmann::json Browser::Call(const std::string& method, const std::string& path,
                             const nlohmann::json& body) {
  const auto [status, text] = Http(method, "http://127.0.0.1:" + std::to_string(port_) + path,
                                   body.is_null() ? "{}" : body.dump());
  const nlohmann::json answer = nlohmann::json::parse(text, nullptr, false);
  if (answer.is_discarded() || !answer.contains("value"))
    throw std::runtime_error(method + " " + path + ": " + std::to_string(status) + " " + text);
  const nlohmann::json& value = answer["value"];
  if (status != 200 || (value.is_object() && value.contains("error"))) {
    throw std::runtime_error(method + " " + path + ": " + value.value("error", "") + ": " +
                             value.value("message", ""));
  }
  return value;
}

nlohmann::json Browser::SessionCall(const std::string& method, const std::string& path,
                                    const nlohmann::json& body) {
  return Call(method, "/session/" + session_ + path, body);
}

void Browser::Navigate(const std::string& url) { SessionCall("POST", "/url", {{"url", url}}); }
std::string Browser::Url() { return SessionCall("GET", "/url").get<std::string>(); }
std::string Browser::Title() { return SessionCall("GET", "/title").get<std::string>(); }
std::string Browser::Source() { return SessionCall("GET", "/source").get<std::string>(); }

// No match is an error to the driver, so this throws, whereas FindAll returns an empty list.
Browser::Element Browser::Find(const std::string& css) {
  const nlohmann::json e =
      SessionCall("POST", "/element", {{"using", "css selector"}, {"value", css}});
  return {e.at(kElementKey).get<std::string>()};
}

std::vector<Browser::Element> Browser::FindAll(const std::string& css) {
  std::vector<Element> found;
  for (const nlohmann::json& e :
       SessionCall("POST", "/elements", {{"using", "css selector"}, {"value", css}})) {
    found.push_back({e.at(kElementKey).get<std::string>()});
  }
  return found;
}

Browser::Element Browser::WaitFor(const std::string& css, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // FindAll is used because an element that is not there yet is expected here and must not
    // throw.
    std::vector<Element> found = FindAll(css);
    if (!found.empty()) return found.front();
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("no element " + css + " on " + Url() + ", which reads:\n" +
                               PageText().substr(0, 2000));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void Browser::Click(const Element& e) {
  SessionCall("POST", "/element/" + e.id + "/click", nlohmann::json::object());
}

Browser::Element Browser::Follow(const Element& e, const std::string& css,
                                 std::chrono::milliseconds timeout) {
  // The root element is taken before the click to serve as a mark of the old page. Without it, a
  // selector that matches on both pages would be found on the old one before the new one loads.
  const Element old = Find("html");
  Click(e);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The old page is gone when its root element can no longer be read: the
  // driver calls it stale, or not of the document, as the page goes. A
  // driver that failed altogether fails the wait that follows.
  auto gone = [&] {
    try {
      SessionCall("GET", "/element/" + old.id + "/name");
      return false;
    } catch (const std::runtime_error&) {
      return true;
    }
  };
  while (!gone()) {
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("the click did not leave " + Url());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The wait gets the full timeout again, so the whole call may take about twice as long as the
  // value given.
  return WaitFor(css, timeout);
}

void Browser::Clear(const Element& e) {
  SessionCall("POST", "/element/" + e.id + "/clear", nlohmann::json::object());
}
void Browser::Type(const Element& e, const std::string& text) {
  SessionCall("POST", "/element/" + e.id + "/value", {{"text", text}});
}
std::string Browser::Text(const Element& e) {
  return SessionCall("GET", "/element/" + e.id + "/text").get<std::string>();
}
std::string Browser::Property(const Element& e, const std::string& name) {
  const nlohmann::json value = SessionCall("GET", "/element/" + e.id + "/property/" + name);
  // Other JSON types come back as their JSON text: a checked box gives "true" and a missing
  // property "null".
  return value.is_string() ? value.get<std::string>() : value.dump();
}

// The driver runs the script as a function body, so it has to use return to hand back a value;
// without one the result is the text "null".
std::string Browser::Execute(const std::string& script) {
  const nlohmann::json value =
      SessionCall("POST", "/execute/sync", {{"script", script}, {"args", nlohmann::json::array()}});
  return value.is_string() ? value.get<std::string>() : value.dump();
}

void Browser::Screenshot(const std::string& path) {
  const std::string png = DecodeBase64(SessionCall("GET", "/screenshot").get<std::string>());
  std::ofstream(path, std::ios::binary) << png;
}

std::string Browser::ConsoleLog() {
  std::string log;
  for (const nlohmann::json& entry : SessionCall("POST", "/se/log", {{"type", "browser"}}))
    log += entry.value("level", "") + " " + entry.value("message", "") + "\n";
  return log;
}

// Each character adds 6 bits at the low end, and a byte is taken as soon as 8 are waiting. For
// "TWFu" the values are 19, 22, 5 and 46: after two, 1238 >> 4 = 77 gives "M" and leaves 4 bits,
// the third gives "a" and leaves 2, and the fourth gives "n" and leaves none.
std::string DecodeBase64(const std::string& text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    // Padding ends the data. "TQ==" holds 12 bits, so it yields one byte and the last 4 bits are
    // dropped.
    if (c == '=') break;
    const int v = value(c);
    // Characters outside the alphabet, such as line breaks, are skipped.
    if (v < 0) continue;
    // Bits already written out drift upwards and fall off the top, which is well defined for an
    // unsigned value. At most 12 low bits are still wanted, and the mask below removes the rest.
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xff));
    }
  }
  return out;
}

}  // namespace kinfold::testing
