/*
 * A small blocking HTTP/1.1 client for tests, built directly on a socket so that a test can send
 * incomplete or unusual requests. Send writes raw bytes, and Read takes one answer off the
 * connection. Fill is where bytes arrive: it appends them to pending_, from which Read and
 * ReadChunks remove what they have parsed, so later bytes wait for the next Read. Http wraps the
 * whole exchange for the common case of one request per connection.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kinfold::testing {

struct HttpResult {
  int status = 0;  // 0: no answer (refused, reset, timed out)
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;
  bool cut = false;  // a chunked body that ended without its last chunk

  // Names are compared exactly, so the caller must pass lower case. If a header is repeated, the
  // first one is returned.
  std::optional<std::string> Header(std::string_view lower_name) const {
    for (const auto& [k, v] : headers) {
      if (k == lower_name) return v;
    }
    return std::nullopt;
  }
};

// One TCP connection to a server on 127.0.0.1, every wait bounded.
class HttpConnection {
 public:
  // from: the local address to connect from (another of 127.0.0.0/8 is
  // another client).
  explicit HttpConnection(unsigned short port, const char* from = nullptr) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (from != nullptr) {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      inet_pton(AF_INET, from, &local.sin_addr);
      // The local port is left at 0, which lets the system choose a free one; only the address is
      // fixed.
      if (bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        close(fd_);
        fd_ = -1;
        return;
      }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd_);
      fd_ = -1;
    }
    int one = 1;
    // Without this, small writes could be held back and joined, which would blur tests that send a
    // request in parts.
    if (fd_ >= 0) setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~HttpConnection() {
    if (fd_ >= 0) close(fd_);
  }
  // A copy would close the same descriptor a second time.
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  bool connected() const { return fd_ >= 0; }

  // Sends all of bytes; false when the server closed or reset.
  bool Send(std::string_view bytes) {
    while (!bytes.empty() && fd_ >= 0) {
      // A peer that has gone must make send fail; without MSG_NOSIGNAL it could raise SIGPIPE and
      // end the test process. send may also take just part of the bytes, hence the loop.
      const ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return fd_ >= 0;
  }

  // Reads one answer; status 0 when none came within the time. no_body:
  // the answer to a HEAD.
  HttpResult Read(std::chrono::milliseconds timeout = std::chrono::seconds(20),
                  bool no_body = false) {
    HttpResult result;
    // One deadline covers head and body together, so a server that trickles bytes cannot extend
    // the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::size_t end;
    while ((end = pending_.find("\r\n\r\n")) == std::string::npos) {
      // Whatever arrived stays in pending_, so a later Read can still pick up an answer that came
      // too late for this one.
      if (!Fill(deadline)) return result;
    }
    const std::string head = pending_.substr(0, end);
    pending_.erase(0, end + 4);
    std::size_t line_end = head.find("\r\n");
    const std::string status_line = head.substr(0, line_end);
    // "HTTP/1.1 200" is 12 characters, with the status code at positions 9 to 11.
    if (status_line.size() < 12) return result;
    result.status = std::stoi(status_line.substr(9, 3));
    std::size_t length = 0;
    bool has_length = false, chunked = false;
    while (line_end != std::string::npos) {
      const std::size_t start = line_end + 2;
      line_end = head.find("\r\n", start);
      // The last header has no line end of its own, because head was cut just before the blank
      // line; it runs to the end of the string.
      const std::string line =
          head.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
      const std::size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = line.substr(0, colon);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      if (name == "content-length") {
        length = std::stoul(value);
        has_length = true;
      }
      if (name == "transfer-encoding" && value == "chunked") chunked = true;
      result.headers.emplace_back(name, value);
    }
    // These answers carry no body. After a 100 the final answer follows on the same connection and
    // is left for the next Read.
    if (no_body || result.status / 100 == 1 || result.status == 204 || result.status == 304) {
      return result;
    }
    if (chunked) return ReadChunks(std::move(result), deadline);
    // With neither a length nor chunks, the body runs until the server closes, or until the
    // deadline, and is whatever has been collected by then.
    if (!has_length) {
      while (result.status != 204 && Fill(deadline)) {
      }
      length = result.status == 204 ? 0 : pending_.size();
    }
    while (pending_.size() < length) {
      if (!Fill(deadline)) {
        // A body shorter than its stated length counts as no answer, although the headers already
        // parsed stay in the result.
        result.status = 0;
        return result;
      }
    }
    result.body = pending_.substr(0, length);
    pending_.erase(0, length);
    return result;
  }

  void Close() {
    if (fd_ >= 0) close(fd_);
    // Resetting the descriptor keeps the destructor from closing a number that may by then belong
    // to another file.
    fd_ = -1;
  }

  // Whether the server closed the connection within the time.
  bool ClosedWithin(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Data that arrives meanwhile is kept in pending_ and does not count as a close. Running out
    // of time leaves closed_ false.
    while (Fill(deadline)) {
    }
    return closed_;
  }

 private:
  HttpResult ReadChunks(HttpResult result, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
      std::size_t end;
      while ((end = pending_.find("\r\n")) == std::string::npos) {
        if (!Fill(deadline)) {
          result.cut = true;
          return result;
        }
      }
      // The size is hexadecimal. For "3\r\nabc\r\n", end is 1 and size is 3, so the chunk is
      // complete at 1 + 2 + 3 + 2 = 8 bytes.
      const std::size_t size = std::stoul(pending_.substr(0, end), nullptr, 16);
      while (pending_.size() < end + 2 + size + 2) {
        if (!Fill(deadline)) {
          // The body keeps the chunks completed so far, without the unfinished one. A timeout sets
          // cut just as a close does.
          result.cut = true;
          return result;
        }
      }
      result.body += pending_.substr(end + 2, size);
      pending_.erase(0, end + 2 + size + 2);
      if (size == 0) return result;  // no trailers are sent
    }
  }

  // Waits for one batch of bytes and returns true if some came. False means the deadline passed,
  // the wait failed or the connection ended; closed_ tells the last case apart.
  bool Fill(std::chrono::steady_clock::time_point deadline) {
    if (fd_ < 0 || closed_) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // A negative timeout would make poll wait without limit, so a passed deadline has to be caught
    // here.
    if (left.count() <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[65536];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    // Zero is an orderly close and a negative value an error such as a reset; both end reading for
    // good.
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    pending_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int fd_ = -1;
  bool closed_ = false;
  std::string pending_;
};

// One request on a connection of its own.
inline HttpResult Http(unsigned short port, std::string_view method, std::string_view target,
                       std::string_view body = {},
                       const std::vector<std::pair<std::string, std::string>>& headers = {}) {
  HttpConnection c(port);
  std::string request = std::string(method) + " " + std::string(target) +
                        " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  for (const auto& [k, v] : headers) request += k + ": " + v + "\r\n";
  // A POST or PUT states its length even when the body is empty, as "Content-Length: 0".
  if (!body.empty() || method == "POST" || method == "PUT") {
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  request += "\r\n";
  request += body;
  if (!c.Send(request)) return {};
  return c.Read();
}

// Makes a name and value pair that fits the headers argument of Http.
inline std::pair<std::string, std::string> Bearer(const std::string& secret) {
  return {"Authorization", "Bearer " + secret};
}

}  // namespace kinfold::testing
