#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kinfold::testing {

// A request as it reached the loopback server: the request line, the header
// lines and the body.
struct ReceivedRequest {
  std::string request_line;  // "GET /api/x HTTP/1.1"
  std::vector<std::string> headers;
  std::string body;
  std::string raw;  // everything read, as it came
};

// An HTTP server on 127.0.0.1 and a free port, for the cases a real server
// would not produce: each connection's request is handed to `answer`, whose
// bytes are written back as they are and the connection closed; nothing (no
// answer) keeps the connection open without a word until the server stops.
// Stops and joins its thread when destroyed.
class LoopbackServer {
 public:
  using Answer = std::function<std::optional<std::string>(const ReceivedRequest&)>;

  explicit LoopbackServer(Answer answer) : answer_(std::move(answer)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 16) != 0) {
      std::abort();
    }
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    thread_.join();
    close(listener_);
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<ReceivedRequest> requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

  // A whole answer with a status, a content type and a body.
  static std::string Response(int status, std::string_view body,
                              std::string_view type = "application/json",
                              std::string_view extra_headers = "") {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: " + std::string(type) +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" +
           std::string(extra_headers) + "\r\n" + std::string(body);
  }

 private:
  bool WaitReadable(int fd) {
    while (!stop_) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) return true;
    }
    return false;
  }

  void Serve() {
    std::vector<int> held;
    while (WaitReadable(listener_)) {
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ReceivedRequest request;
      if (!ReadRequest(fd, request)) {
        close(fd);
        continue;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
      }
      const std::optional<std::string> bytes = answer_(request);
      if (!bytes) {
        held.push_back(fd);
        continue;
      }
      std::size_t sent = 0;
      while (sent < bytes->size()) {
        const ssize_t n = send(fd, bytes->data() + sent, bytes->size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      shutdown(fd, SHUT_WR);
      close(fd);
    }
    for (int fd : held) close(fd);
  }

  bool ReadRequest(int fd, ReceivedRequest& request) {
    std::string& raw = request.raw;
    char buffer[4096];
    std::size_t end = std::string::npos;
    while ((end = raw.find("\r\n\r\n")) == std::string::npos) {
      if (!WaitReadable(fd)) return false;
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      raw.append(buffer, static_cast<std::size_t>(n));
    }
    std::size_t length = 0;
    std::size_t start = 0;
    for (std::size_t line_end; (line_end = raw.find("\r\n", start)) <= end; start = line_end + 2) {
      const std::string line = raw.substr(start, line_end - start);
      if (start == 0) {
        request.request_line = line;
        continue;
      }
      request.headers.push_back(line);
      std::string lower;
      for (char c : line) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (lower.starts_with("content-length:"))
        length = std::strtoul(line.c_str() + 15, nullptr, 10);
    }
    while (raw.size() < end + 4 + length) {
      if (!WaitReadable(fd)) return false;
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      raw.append(buffer, static_cast<std::size_t>(n));
    }
    request.body = raw.substr(end + 4, length);
    return true;
  }

  Answer answer_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<ReceivedRequest> requests_;
};

}  // namespace kinfold::testing
