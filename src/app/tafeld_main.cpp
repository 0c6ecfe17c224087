// tafeld: the matching service. Researchers upload their tafels and learn
// who shares their lines; `tafeld import` loads a folder of tafels.
#include <arpa/inet.h>
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/lines.h"
#include "service/http_server.h"
#include "service/service.h"
#include "service/tafel_import.h"
#include "service/tafel_store.h"

namespace kinfold {
namespace {

// Runs the matching service as a program, either answering HTTP requests from a store of tafels or
// loading tafels into that store and ending. Main turns the command line into one Options value,
// which Import or Serve then reads without changing it. Both get their store from OpenStore, and
// failures end in Usage with status 2 or Fail with status 1. Serve puts a Service on the store and
// an HttpServer on the Service, then stays in Run. Import hands the store to ImportTafels and
// reports through callbacks, stored tafels on standard output and the rest on standard error.
constexpr const char* kUsage =
    "usage: tafeld [--db PATH|postgresql://...] [--listen HOST:PORT] [--threads N]\n"
    "              [--max-connections N] [--max-connections-per-address N]\n"
    "              [--trusted-proxy ADDRESS]... [--uploads-per-hour N]\n"
    "              [--failed-secrets-per-minute N] [--messages-per-day N] [--cache-mb N]\n"
    "       tafeld import [--db PATH|postgresql://...] [--cache-mb N] DIR|FILE...\n"
    "       tafeld --help | --version\n";

// Printed after kUsage by --help. The defaults and ranges are written out by hand, so a change in
// Options, ServerOptions, ServiceLimits or Main must be repeated here.
constexpr const char* kHelp =
    "Serves the matching of Tiny Tafels over HTTP: researchers upload a tafel,\n"
    "see whose lines meet theirs, write to them through the service, and\n"
    "replace or withdraw the tafel with its secret.\n"
    "\n"
    "  --db PATH|URI        the SQLite file (default tafels.sqlite, made when\n"
    "                       missing) or a postgresql:// address\n"
    "  --listen HOST:PORT   where to listen (default 127.0.0.1:8080; port 0 takes\n"
    "                       a free one)\n"
    "  --threads N          threads answering requests that read (default: the\n"
    "                       processors, at most 8); uploads, replacements,\n"
    "                       withdrawals and messages have two of their own\n"
    "  --max-connections N  open connections at once; past them 503 (default 512)\n"
    "  --max-connections-per-address N\n"
    "                       open connections from one client address; past them\n"
    "                       429 (default 64; none for a trusted proxy)\n"
    "  --trusted-proxy ADDRESS\n"
    "                       a proxy or load balancer in front: for requests from\n"
    "                       this address the client is the last address of\n"
    "                       X-Forwarded-For (may be given more than once)\n"
    "  --uploads-per-hour N, --failed-secrets-per-minute N, --messages-per-day N\n"
    "                       per client address (defaults 20, 10, 50)\n"
    "  --cache-mb N         SQLite's page cache in MiB, shared by the connections\n"
    "                       (default 64; PostgreSQL keeps its own)\n"
    "\n"
    "tafeld import loads every tafel found under the names as `tafel match`\n"
    "finds them and writes ID<TAB>SECRET<TAB>PATH for each stored one.\n"
    "\n"
    "SIGTERM or SIGINT stops accepting, finishes the requests in flight\n"
    "(within 10 s) and exits with status 0.\n";

// The message may quote an argument, so its control bytes are escaped before they reach a
// terminal. Status 2 sets a wrong command line apart from the 1 of Fail.
int Usage(const std::string& message) {
  std::fprintf(stderr, "tafeld: %s\n%s", EscapeControlBytes(message).c_str(), kUsage);
  return 2;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "tafeld: %s\n", EscapeControlBytes(message).c_str());
  return 1;
}

// The text may have no more digits than `high` has, which keeps the number small enough for an int
// before the range is tested. For 65535 that is five digits: "99999" gets past the first test and
// fails the second.
std::optional<int> Count(const std::string& text, int low, int high) {
  const std::optional<std::uint64_t> value = DigitsValue(text, std::to_string(high).size());
  if (!value || static_cast<int>(*value) < low || static_cast<int>(*value) > high) {
    return std::nullopt;
  }
  return static_cast<int>(*value);
}

// "HOST:PORT", "[::1]:PORT".
bool ParseListen(const std::string& text, ServerOptions& options) {
  // The last colon is the one before the port, as an IPv6 host has colons of its own: "[::1]:8080"
  // splits into "[::1]" and "8080". A colon in first place means no host and is refused.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string host = text.substr(0, colon);
  // The host is kept without brackets; Serve puts them back when it prints the address.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  const std::optional<int> port = Count(text.substr(colon + 1), 0, 65535);
  if (!port) return false;
  // Set only once both parts are good, so a refused text leaves the options as they were.
  options.host = host;
  options.port = static_cast<unsigned short>(*port);
  return true;
}

// Shared by both commands. The number of server threads is not settled here: Main sets it from the
// processors before it reads the arguments.
struct Options {
  std::string db = "tafels.sqlite";
  ServerOptions server;
  ServiceLimits limits;
  std::vector<std::string> names;  // of import
  int cache_mib = kDefaultCacheMib;
};

// The store at --db with this many connections; nothing, the reason
// told, when it cannot be opened.
std::unique_ptr<TafelStore> OpenStore(const Options& options, int connections) {
  // Before SQLite is used at all (PostgreSQL leaves it unused).
  if (!IsPostgresAddress(options.db)) ReserveSqlitePageCache(options.cache_mib);
  // Exceptions end here: the reason is printed and the caller sees only a null pointer, on which
  // it must return 1 without another message.
  try {
    return OpenTafelStore(options.db, connections, options.cache_mib);
  } catch (const std::exception& e) {
    Fail(e.what());
    return nullptr;
  }
}

int Import(const Options& options) {
  if (options.names.empty()) return Usage("import needs a directory or a file");
  const std::unique_ptr<TafelStore> store = OpenStore(options, 1);
  if (!store) return 1;
  // Asks about standard error, where the progress goes; standard output may well be sent to a file
  // at the same time.
  const bool terminal = isatty(2) == 1;
  auto last = std::chrono::steady_clock::now();
  bool dirty = false;
  // Returns to the start of the line and erases it, so that the next message does not run into the
  // progress. Without progress on the line nothing is sent, which keeps escape codes out of a
  // redirected standard error.
  auto wipe = [&] {
    if (dirty) std::fprintf(stderr, "\r\033[K");
    dirty = false;
  };
  ImportCallbacks callbacks;
  // The path is escaped because a tab or a line end in a file's name would break the three
  // columns.
  callbacks.stored = [](const std::string& id, const std::string& secret, const std::string& path) {
    std::printf("%s\t%s\t%s\n", id.c_str(), secret.c_str(), EscapeControlBytes(path).c_str());
  };
  callbacks.refused = [&](const std::string& path, const std::vector<AdmissionFinding>& reasons) {
    wipe();
    for (const AdmissionFinding& r : reasons) {
      std::fprintf(stderr, "%s:%zu: %s: %s\n", EscapeControlBytes(path).c_str(), r.line,
                   r.rule.c_str(), r.message.c_str());
    }
  };
  callbacks.warned = [&](const std::string& path, const std::vector<AdmissionFinding>& found) {
    wipe();
    for (const AdmissionFinding& w : found) {
      std::fprintf(stderr, "%s:%zu: %s: %s (stored as it stands)\n",
                   EscapeControlBytes(path).c_str(), w.line, w.rule.c_str(), w.message.c_str());
    }
  };
  callbacks.failed = [&](const Error& error) {
    wipe();
    std::fprintf(stderr, "tafeld: %s\n", error.Describe().c_str());
  };
  callbacks.progress = [&](int done, int total) {
    if (!terminal) return;
    const auto now = std::chrono::steady_clock::now();
    // At most ten updates a second, but the last one is let through: 50 of 200 only 80 ms after
    // the previous update is skipped, 200 of 200 is shown.
    if (now - last < std::chrono::milliseconds(100) && done < total) return;
    last = now;
    std::fprintf(stderr, "\rImporting %d of %d tafels...", done, total);
    dirty = true;
  };
  ImportRun run;
  try {
    run = ImportTafels(*store, options.names, callbacks);
  } catch (const StoreUnavailable& e) {
    // The import stops here, yet tafels may already be stored. Flushing first brings out their
    // lines, with the secrets, ahead of the error.
    wipe();
    std::fflush(stdout);
    return Fail(e.what());
  }
  wipe();
  // Goes to standard error so that standard output holds nothing but the lines of stored tafels.
  std::fprintf(stderr, "%d tafels stored, %d refused.\n", run.stored, run.refused);
  // These lines carry the secrets, so losing them is a failure even when every tafel was stored.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return Fail("cannot write standard output");
  // A single refused tafel is enough for status 1, although the others stay stored.
  return run.failed || run.refused > 0 ? 1 : 0;
}

// The order of the locals matters: they are destroyed in reverse, so the server goes before the
// log mutex, the service and the store that it works with.
int Serve(const Options& options) {
  // A connection for every worker: the readers never wait for one, and the
  // writers (one at a time on SQLite) have their own.
  const std::unique_ptr<TafelStore> store =
      OpenStore(options, options.server.threads + options.server.write_threads);
  if (!store) return 1;
  Service service(*store, options.limits);
  // A request's matching takes as many threads as answer reads.
  service.match_workers = static_cast<unsigned>(std::clamp(options.server.threads, 1, 8));
  // Keeps a line and its line end together when several threads log at once.
  std::mutex log_mutex;
  HttpServer server(service, options.server, [&](std::string_view line) {
    std::lock_guard lock(log_mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  });
  unsigned short port = 0;
  try {
    // Listening is a step apart from Run so that the real port is known for the message below,
    // also when port 0 asked for any free one.
    port = server.Listen();
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  const bool v6 = options.server.host.find(':') != std::string::npos;
  std::printf("tafeld listening on http://%s%s%s:%u with the database %s\n", v6 ? "[" : "",
              options.server.host.c_str(), v6 ? "]" : "", port,
              EscapeControlBytes(store->Describe()).c_str());
  // Run does not return until the service stops; without the flush, a program reading this line
  // through a pipe would wait for it that long.
  std::fflush(stdout);
  server.Run();
  return 0;
}

int Main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  Options options;
  // hardware_concurrency may give 0 when the number is unknown, which becomes 1; 16 processors
  // give 8. The --threads option may go beyond this, up to 256.
  options.server.threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
  bool import = false;
  std::size_t i = 0;
  // The word is a command only in first place. Later it is one more name for an import, or an
  // unexpected argument when serving.
  if (!args.empty() && args[0] == "import") {
    import = true;
    i = 1;
  }
  for (; i < args.size(); ++i) {
    // A reference to the element, so it still names the option after value() has moved i on.
    const std::string& arg = args[i];
    // Takes the next argument, whatever it looks like, and moves i past it so that the loop does
    // not read it again. Gives nothing at the end of the command line.
    auto value = [&](const char* what) -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      (void)what;
      return args[++i];
    };
    if (arg == "--help") {
      std::printf("%s\n%s", kUsage, kHelp);
      return 0;
    }
    if (arg == "--version") {
      std::printf("tafeld %s\n", KINFOLD_VERSION);
      return 0;
    }
    // This option and --cache-mb serve both commands and so stand before the branch for import.
    if (arg == "--db") {
      auto v = value("--db");
      if (!v || v->empty()) return Usage("--db needs a path or a postgresql:// address");
      options.db = *v;
      continue;
    }
    if (arg == "--cache-mb") {
      auto v = value("--cache-mb");
      // A missing number and a bad one end the same way, in the message below.
      std::optional<int> n = v ? Count(*v, 1, 65536) : std::nullopt;
      if (!n) return Usage("--cache-mb needs a number 1-65536");
      options.cache_mib = *n;
      continue;
    }
    // Each path through this branch returns or continues, so the serving options further down are
    // refused for an import. A name with a single "-" in front is accepted.
    if (import) {
      if (arg.starts_with("--")) return Usage("unexpected argument '" + arg + "'");
      options.names.push_back(arg);
      continue;
    }
    if (arg == "--trusted-proxy") {
      auto v = value("--trusted-proxy");
      // Room for an IPv6 address, the longer of the two kinds. Only whether the text parses
      // matters; the text itself is kept. A host name is refused.
      unsigned char bytes[16];
      if (!v || (inet_pton(AF_INET, v->c_str(), bytes) != 1 &&
                 inet_pton(AF_INET6, v->c_str(), bytes) != 1)) {
        return Usage("--trusted-proxy needs an IP address");
      }
      options.server.trusted_proxies.push_back(*v);
      continue;
    }
    if (arg == "--listen") {
      auto v = value("--listen");
      if (!v || !ParseListen(*v, options.server)) return Usage("--listen needs HOST:PORT");
      continue;
    }
    // One row for each option that takes a number: its name, its range and where the number goes.
    // The range also makes the error text, such as "--threads needs a number 1-256".
    struct CountOption {
      const char* name;
      int low, high;
      std::function<void(int)> set;
    };
    const CountOption counts[] = {
        {"--threads", 1, 256, [&](int n) { options.server.threads = n; }},
        {"--max-connections", 1, 100000, [&](int n) { options.server.max_connections = n; }},
        {"--max-connections-per-address", 1, 100000,
         [&](int n) { options.server.max_connections_per_address = n; }},
        {"--uploads-per-hour", 1, 1000000, [&](int n) { options.limits.uploads.count = n; }},
        {"--failed-secrets-per-minute", 1, 1000000,
         [&](int n) { options.limits.failed_secrets.count = n; }},
        {"--messages-per-day", 1, 1000000, [&](int n) { options.limits.messages.count = n; }},
    };
    bool known = false;
    for (const CountOption& c : counts) {
      // The names differ, so at most one row matches an argument and value() is called once.
      if (arg != c.name) continue;
      known = true;
      auto v = value(c.name);
      std::optional<int> n = v ? Count(*v, c.low, c.high) : std::nullopt;
      if (!n) {
        return Usage(std::string(c.name) + " needs a number " + std::to_string(c.low) + "-" +
                     std::to_string(c.high));
      }
      c.set(*n);
    }
    // Plain names end here too, as serving takes none.
    if (!known) return Usage("unexpected argument '" + arg + "'");
  }
  // Reading and writing sockets takes little; a thread of them for every
  // four workers.
  options.server.io_threads = std::clamp((options.server.threads + 3) / 4, 1, 4);
  // Nothing is opened before the whole command line has passed, so a mistake in the last argument
  // leaves no database behind.
  return import ? Import(options) : Serve(options);
}

}  // namespace
}  // namespace kinfold

int main(int argc, char** argv) {
  // A write to a socket whose client has gone would otherwise end the whole process; ignored, the
  // signal turns into an ordinary write error. Set before Main, so it holds before any connection
  // is open.
  signal(SIGPIPE, SIG_IGN);
  return kinfold::Main(argc, argv);
}
