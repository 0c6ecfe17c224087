#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "share/http_transport.h"

namespace kinfold::testing {

// A transport that answers from a queue and keeps every request it was
// given: what a test of the client's own side needs, without a socket.
class FakeTransport : public HttpTransport {
 public:
  struct Canned {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    // No answer at all, for this reason.
    std::optional<TransportFailure> failure;
  };

  void Answer(int status, std::string body, std::string type = "application/json") {
    answers_.push_back({status, std::move(body), std::move(type), std::nullopt});
  }
  void Fail(TransportFailure failure) { answers_.push_back({0, "", "", failure}); }

  bool Send(const HttpRequest& request, HttpResponse& response, TransportError& error) override {
    requests.push_back(request);
    if (answers_.empty()) {
      error = {TransportFailure::kUnreachable, "no answer queued"};
      return false;
    }
    Canned next = std::move(answers_.front());
    answers_.pop_front();
    if (next.failure) {
      error = {*next.failure, "canned failure"};
      return false;
    }
    response.status = next.status;
    response.body = std::move(next.body);
    response.content_type = std::move(next.content_type);
    return true;
  }

  std::vector<HttpRequest> requests;

 private:
  std::deque<Canned> answers_;
};

}  // namespace kinfold::testing
