#pragma once

#include "service/http_message.h"
#include "service/service.h"

namespace kinfold {

// The web page: every request whose path is not under /api/ and is not
// /healthz or /metrics. The body is at most BodyLimit's page limit.
HttpResponse HandlePage(const HttpRequest& request, Service& service);

}  // namespace kinfold
