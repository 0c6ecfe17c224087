// tafel share, withdraw, messages, write and match --server: a tafel on a
// matching service.
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/tafel_commands.h"
#include "host/cp437.h"
#include "host/files.h"
#include "host/lines.h"
#include "share/sharing.h"

namespace kinfold {
namespace {

// The largest message read from standard input; the server takes far less.
constexpr std::size_t kMessageInputLimit = 64 * 1024;

// fwrite's result is dropped here because a failed write sets the stream's error flag, which
// Flushed reads at the end. A command that writes must therefore end with Flushed.
void Write(std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

// Gives the command's exit status: 0 once the output has really left the buffer. ferror is asked
// as well as fflush, since an earlier write may have failed while the last flush had nothing left
// to do.
int Flushed() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    return TafelFail("cannot write standard output");
  }
  return 0;
}

// A refusal lists the server's reasons, one a line, as FILE:LINE: RULE: text.
int Failed(const ServiceError& error, std::string_view file) {
  // With no reasons listed, the message stands alone and the file is not named.
  if (error.reasons.empty()) return TafelFail(error.message);
  std::vector<std::string> lines{error.message + ": " + std::string(file)};
  for (const ServiceFinding& reason : error.reasons) {
    lines.push_back(std::string(file) + ":" + std::to_string(reason.line) + ": " +
                    (reason.rule.empty() ? "" : reason.rule + ": ") + reason.message);
  }
  TafelWarn(lines);
  return 1;
}

// The arguments every sharing command takes: the tafel, --server URL, and
// the flags the command knows.
struct SharingArguments {
  std::string file;
  // Names after the tafel; only write asks for one, the id of the other tafel.
  std::vector<std::string> rest;
  std::optional<std::string> server;
  // Both this and visible stay false when neither flag is given, a third case that TafelShare
  // passes on as such.
  bool hidden = false;
  bool visible = false;
  bool show_secret = false;
};

// A returned value means failure: it is the exit status the caller must return at once. Nothing
// returned means `out` is filled and checked. rest_count is exact: the loop refuses more names
// than that, and the check after it refuses fewer.
std::optional<int> ReadArguments(std::span<const std::string> args, std::string_view command,
                                 std::initializer_list<std::string_view> flags,
                                 std::size_t rest_count, SharingArguments& out) {
  // A flag that only another command takes is not known here and ends as an unexpected argument,
  // such as --hidden given to withdraw.
  auto knows = [&](std::string_view flag) {
    for (std::string_view f : flags) {
      if (f == flag) return true;
    }
    return false;
  };
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An id may begin with "-": after the tafel, an argument of one "-" is
    // the other tafel's id, and after "--" every argument is a name.
    const bool id_slot = !out.file.empty() && out.rest.size() < rest_count;
    // In "write my.tt -x7" the file is set and no id is read yet, so "-x7" becomes the id. An id
    // such as "--x7" needs a "--" before it. With a rest_count of 0 there is no id slot, and "-x7"
    // is refused.
    if (options_end || (id_slot && arg.starts_with("-") && !arg.starts_with("--"))) {
      if (out.file.empty()) {
        out.file = arg;
      } else if (out.rest.size() < rest_count) {
        out.rest.push_back(arg);
      } else {
        return TafelUsageError("unexpected argument '" + arg + "'");
      }
    } else if (arg == "--") {
      // A second "--" is taken as a name, because the branch above is tried first.
      options_end = true;
    } else if (arg == "--server") {
      if (i + 1 >= args.size()) return TafelUsageError("--server needs the server's address");
      // Moving i on keeps the address from being read as a name. A later --server replaces an
      // earlier one.
      out.server = args[++i];
      if (!IsServerAddress(*out.server)) {
        return TafelUsageError("not a server's address (http://HOST or https://HOST): '" +
                               *out.server + "'");
      }
    } else if (arg.starts_with("--") && knows(arg)) {
      if (arg == "--hidden") out.hidden = true;
      if (arg == "--visible") out.visible = true;
      if (arg == "--show-secret") out.show_secret = true;
    } else if (arg.starts_with("-")) {
      return TafelUsageError("unexpected argument '" + arg + "'");
    } else if (out.file.empty()) {
      out.file = arg;
    } else if (out.rest.size() < rest_count) {
      out.rest.push_back(arg);
    } else {
      return TafelUsageError("unexpected argument '" + arg + "'");
    }
  }
  // Checked only after the loop, since options may stand before, between or after the names.
  if (out.file.empty()) return TafelUsageError(std::string(command) + " needs a Tiny Tafel file");
  if (out.rest.size() < rest_count) {
    return TafelUsageError(std::string(command) + " needs the id of the other tafel");
  }
  if (out.hidden && out.visible) return TafelUsageError("--hidden and --visible contradict");
  return std::nullopt;
}

// The context holds only the address of the transport, so the caller's transport must outlive it.
// The server stays unset when --server was not given.
SharingContext Context(CurlTransport& transport, const SharingArguments& args) {
  SharingContext context;
  context.transport = &transport;
  context.server = args.server;
  return context;
}

// Walks the text one character at a time: the lead byte tells the length, and each byte after it
// must be a continuation byte. Empty text passes.
bool IsUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // 0x80-0xBF are continuation bytes, 0xC0 and 0xC1 could only begin overlong forms, and 0xF5
    // and above lie past U+10FFFF, so none of them may lead. The byte 0xC3 gives 2.
    std::size_t length = lead < 0x80                     ? 1
                         : (lead >= 0xC2 && lead < 0xE0) ? 2
                         : (lead >= 0xE0 && lead < 0xF0) ? 3
                         : (lead >= 0xF0 && lead < 0xF5) ? 4
                                                         : 0;
    // Tested before the loop below reads ahead, so that it stays inside the text; a length of 0
    // would also keep i from moving.
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      // The mask keeps the top two bits, which must be 10: 0xA9 gives 0x80 and passes, 0x41 gives
      // 0x40 and fails.
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

int TafelShare(std::span<const std::string> args) {
  SharingArguments a;
  if (auto usage = ReadArguments(args, "share", {"--hidden", "--visible", "--show-secret"}, 0, a)) {
    return *usage;
  }
  // Read before the transport is made, so an unreadable file ends the command without any request.
  Result<std::string> bytes = ReadFile(a.file);
  if (!bytes) return TafelFail(bytes.error().Describe());
  CurlTransport transport(CurlSettingsFromEnvironment());
  // Left unset without a flag, so that ShareTafel can tell "not said" from "visible". Both flags
  // together were refused by ReadArguments, so the order of the two lines below does not matter.
  std::optional<bool> hidden;
  if (a.hidden) hidden = true;
  if (a.visible) hidden = false;
  ServiceResult<ShareOutcome> shared =
      ShareTafel(Context(transport, a), {a.file, std::move(*bytes)}, hidden);
  if (!shared) return Failed(shared.error(), a.file);
  const Uploaded& up = shared->uploaded;
  const std::string lines = std::to_string(up.lines) + (up.lines == 1 ? " line" : " lines");
  std::string out = (shared->replaced ? "Replaced " : "Shared ") + EscapeControlBytes(a.file) +
                    " on " + EscapeControlBytes(shared->server) + " as " +
                    EscapeControlBytes(shared->share.id) + ": " + lines +
                    (up.hidden ? ", hidden" : "") + ".\n";
  // Warnings come with a successful upload and leave the exit status at 0. The line end is added
  // after the escaping, which would otherwise change it.
  for (const ServiceFinding& warning : up.warnings) {
    out += EscapeControlBytes(a.file + ":" + std::to_string(warning.line) + ": " +
                              (warning.rule.empty() ? "" : warning.rule + ": ") + warning.message) +
           "\n";
  }
  // The secret is printed only on request, since it is what allows replacing or withdrawing the
  // tafel.
  if (a.show_secret) out += "Secret: " + EscapeControlBytes(shared->share.secret) + "\n";
  Write(out);
  return Flushed();
}

// The file is not read here; its name alone goes to WithdrawTafel. A tafel already gone from the
// server counts as success, with a sentence of its own.
int TafelWithdraw(std::span<const std::string> args) {
  SharingArguments a;
  if (auto usage = ReadArguments(args, "withdraw", {}, 0, a)) return *usage;
  CurlTransport transport(CurlSettingsFromEnvironment());
  ServiceResult<WithdrawOutcome> done = WithdrawTafel(Context(transport, a), a.file);
  if (!done) return Failed(done.error(), a.file);
  Write(EscapeControlBytes(done->was_gone ? a.file + " (" + done->id + ") was no longer on " +
                                                done->server + "; its share is forgotten."
                                          : "Withdrew " + a.file + " (" + done->id + ") from " +
                                                done->server + ".") +
        "\n");
  return Flushed();
}

int TafelMessages(std::span<const std::string> args) {
  SharingArguments a;
  if (auto usage = ReadArguments(args, "messages", {}, 0, a)) return *usage;
  CurlTransport transport(CurlSettingsFromEnvironment());
  ServiceResult<std::vector<ReceivedMessage>> messages =
      ReadMessages(Context(transport, a), a.file);
  if (!messages) return Failed(messages.error(), a.file);
  std::string out;
  for (const ReceivedMessage& m : *messages) {
    // A blank line goes between messages, not before the first.
    if (!out.empty()) out += "\n";
    // The name is converted from code page 437 before it is escaped, while the text below is shown
    // without conversion.
    out += EscapeControlBytes(m.sent + " from " + m.from +
                              (m.name.empty() ? "" : " (" + Cp437ToUtf8(m.name) + ")")) +
           ":\n";
    // Split first and escaped line by line, so that the message keeps its line breaks and each
    // line gets its indent.
    for (std::string_view line : SplitLines(m.text)) out += "  " + EscapeControlBytes(line) + "\n";
  }
  if (messages->empty()) out = "No messages.\n";
  Write(out);
  return Flushed();
}

// The whole message is read and checked before a transport exists, so input that is too long,
// empty or not UTF-8 sends nothing.
int TafelWrite(std::span<const std::string> args) {
  SharingArguments a;
  if (auto usage = ReadArguments(args, "write", {}, 1, a)) return *usage;
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0) return TafelFail("cannot read standard input");
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // Tested after each piece, so the text never holds more than the limit plus one buffer of 4096
    // bytes. Line ends at the end still count here, as they are cut only later.
    if (text.size() > kMessageInputLimit) return TafelFail("the message is too long");
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // Input of nothing but line ends has been cut down to nothing and is refused here too.
  if (text.empty()) return TafelUsageError("write sends standard input, and it is empty");
  if (!IsUtf8(text)) return TafelFail("the message on standard input is not UTF-8 text");
  CurlTransport transport(CurlSettingsFromEnvironment());
  // rest[0] exists because ReadArguments, asked for one name, refuses a command line without it.
  ServiceResult<std::string> sent = WriteMessage(Context(transport, a), a.file, a.rest[0], text);
  if (!sent) return Failed(sent.error(), a.file);
  Write("Sent to " + EscapeControlBytes(a.rest[0]) + ".\n");
  return Flushed();
}

// TafelMatch calls this with its arguments already checked, so the context is filled by hand
// instead of from SharingArguments. An unset server is passed on unset.
int TafelMatchOnServer(const std::string& mine_path, const std::optional<std::string>& server,
                       int slack, bool tsv) {
  Result<std::string> bytes = ReadFile(mine_path);
  if (!bytes) return TafelFail(bytes.error().Describe());
  CurlTransport transport(CurlSettingsFromEnvironment());
  SharingContext context;
  context.transport = &transport;
  context.server = server;
  const SharedTafel tafel{mine_path, std::move(*bytes)};
  // The TSV arrives as finished text and is written as it is; the report is formatted here from
  // the matches.
  if (tsv) {
    ServiceResult<std::string> lines = MatchOnServerTsv(context, tafel, slack);
    if (!lines) return Failed(lines.error(), mine_path);
    Write(*lines);
    return Flushed();
  }
  ServiceResult<ServerMatches> matches = MatchOnServer(context, tafel, slack);
  if (!matches) return Failed(matches.error(), mine_path);
  Write(FormatServerReport(*matches));
  return Flushed();
}

}  // namespace kinfold
