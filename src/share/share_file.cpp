/*
 * Keeps the server, id and secret of each shared tafel in a small sectioned text file, keyed by
 * the tafel's real path. Load reads the file into a map, Find, Set and Forget work on that map
 * alone, and nothing reaches the disk until Save writes the whole map out. Load and Save both
 * insist on mode 0600, because the secrets stand in the file as plain text. SharesFilePath gives
 * the usual place of the file and TafelKey the key for a tafel.
 */
#include "share/share_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "host/files.h"
#include "host/lines.h"

namespace kinfold {
namespace {

constexpr std::string_view kLineEnd = "\n";
constexpr std::string_view kServer = "Server=";
constexpr std::string_view kId = "Id=";
constexpr std::string_view kSecret = "Secret=";

// The mask drops the file type bits, so a regular file's 0100644 is shown as "0644".
std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Makes each missing directory of path, readable by its owner alone.
Status MakeDirectories(const std::string& path) {
  // The search starts at 1 so that the leading slash does not yield an empty name: "/a/b" makes
  // "/a", then "/a/b" when no slash is left. A directory that is already there counts as made.
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string dir = path.substr(0, slash);
    if (!dir.empty() && mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      return ErrnoError("create", dir, errno);
    }
    if (slash == std::string::npos) return Status();
  }
}

// A file directly under the root gives "/" and not an empty string.
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

Result<std::string> SharesFilePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string dir;
  // A relative or empty XDG_CONFIG_HOME is passed over in favour of HOME, so the place does not
  // depend on the working directory.
  if (config != nullptr && config[0] == '/') {
    dir = config;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    dir = JoinPath(home, ".config");
  } else {
    return Error{"find", std::string(kSharesFileName), "neither XDG_CONFIG_HOME nor HOME is set"};
  }
  return JoinPath(JoinPath(dir, "kinfold"), kSharesFileName);
}

Result<std::string> TafelKey(std::string_view path) {
  const std::string resolved = ResolvePath(path);
  char buffer[PATH_MAX];
  // Resolving symbolic links gives one key for a file however it is named. It also means that the
  // tafel must exist.
  if (realpath(resolved.c_str(), buffer) == nullptr) {
    return ErrnoError("find", std::string(path), errno);
  }
  return std::string(buffer);
}

Result<ShareFile> ShareFile::Load(std::string path) {
  ShareFile file;
  file.path_ = std::move(path);
  struct stat st;
  if (stat(file.path_.c_str(), &st) != 0) {
    // A missing file is no error: it gives an empty set of shares that remembers its path, and the
    // first Save creates it.
    if (errno == ENOENT) return file;
    return ErrnoError("read", file.path_, errno);
  }
  if (!S_ISREG(st.st_mode)) return Error{"read", file.path_, "not a regular file"};
  // The comparison is exact, so a stricter mode such as 0400 is refused too. It comes before the
  // file is read.
  if ((st.st_mode & 07777) != 0600) {
    return Error{"read", file.path_,
                 "it holds secrets and must be readable by its owner alone (mode 0600), but "
                 "its mode is " +
                     ModeText(st.st_mode) + "; chmod 600 " + file.path_};
  }
  Result<std::string> text = ReadFile(file.path_);
  if (!text) return text.error();
  file.shares_ = Parse(*text);
  return file;
}

std::optional<Share> ShareFile::Find(const std::string& key) const {
  const auto found = shares_.find(key);
  if (found == shares_.end()) return std::nullopt;
  return found->second;
}

bool ShareFile::Set(const std::string& key, Share share) {
  // The key is written as a one-line "[key]" header; a line end in it would split the header and
  // Parse could not read it back.
  if (key.find_first_of("\r\n") != std::string::npos) return false;
  shares_[key] = std::move(share);
  return true;
}

void ShareFile::Forget(const std::string& key) { shares_.erase(key); }

// The map is ordered, so sections come out sorted by key, with a blank line between them.
std::string ShareFile::Format() const {
  std::string text;
  for (const auto& [key, share] : shares_) {
    if (!text.empty()) text += kLineEnd;
    text += "[" + key + "]";
    text += kLineEnd;
    text += std::string(kServer) + share.server + std::string(kLineEnd);
    text += std::string(kId) + share.id + std::string(kLineEnd);
    text += std::string(kSecret) + share.secret + std::string(kLineEnd);
  }
  return text;
}

std::map<std::string, Share> ShareFile::Parse(std::string_view text) {
  std::map<std::string, Share> shares;
  std::optional<std::string> key;
  Share share;
  // Stores the section read so far if it has a name and all three values, then clears both, so no
  // value leaks into the next section. A repeated key keeps its last complete section.
  auto finish = [&] {
    if (key && !share.server.empty() && !share.id.empty() && !share.secret.empty()) {
      shares[*key] = share;
    }
    key.reset();
    share = Share();
  };
  for (std::string_view line : SplitLines(text)) {
    if (line.starts_with("[")) {
      finish();
      // A path may hold "]" itself: the name ends at the last one.
      const std::size_t end = line.rfind(']');
      // "[/a]b]" gives "/a]b". A header without "]" leaves key empty, and finish then drops the
      // values under it.
      if (end != std::string_view::npos && end > 0) key = std::string(line.substr(1, end - 1));
    } else if (line.starts_with(kServer)) {
      share.server = std::string(line.substr(kServer.size()));
    } else if (line.starts_with(kId)) {
      share.id = std::string(line.substr(kId.size()));
    } else if (line.starts_with(kSecret)) {
      share.secret = std::string(line.substr(kSecret.size()));
    }
  }
  // No header follows the last section, so it is closed here.
  finish();
  return shares;
}

Status ShareFile::Save() const {
  if (Status made = MakeDirectories(DirectoryOf(path_)); !made) return made;
  // The safe save keeps the mode of the file it replaces, so a file made
  // here with 0600 first never holds a secret under a wider mode.
  const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  // O_EXCL tells the two cases apart: a descriptor means the file was just made, and EEXIST means
  // an older one whose mode has to be checked.
  if (fd >= 0) {
    const bool owner_only = fchmod(fd, 0600) == 0;  // whatever the umask made of it
    close(fd);
    if (!owner_only) return ErrnoError("create", path_, errno);
  } else if (errno != EEXIST) {
    return ErrnoError("create", path_, errno);
  } else {
    struct stat st;
    if (stat(path_.c_str(), &st) != 0) return ErrnoError("write", path_, errno);
    if ((st.st_mode & 07777) != 0600) {
      return Error{"write", path_,
                   "its mode is " + ModeText(st.st_mode) + ", not 0600; chmod 600 " + path_};
    }
  }
  // If this fails after the file was just made, an empty one with mode 0600 remains, which holds
  // no shares.
  return ReplaceFile(path_, Format());
}

}  // namespace kinfold
