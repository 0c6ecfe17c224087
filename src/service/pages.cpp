/*
 * Answers every request with the same plain-text 404, reading neither of its arguments.
 */
#include "service/pages.h"

namespace kinfold {

HttpResponse HandlePage(const HttpRequest&, Service&) {
  HttpResponse response;
  response.status = 404;
  response.content_type = "text/plain; charset=utf-8";
  response.body = "Not found.\n";
  return response;
}

}  // namespace kinfold
