#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "host/error.h"

namespace kinfold {

inline constexpr std::string_view kSharesFileName = "shares.ini";

// What the server gave a tafel when it was shared: its id, and the secret that
// replaces, withdraws and reads its matches and messages.
struct Share {
  std::string server;
  std::string id;
  std::string secret;
  bool operator==(const Share&) const = default;
};

// Where the shares are kept: $XDG_CONFIG_HOME/kinfold/shares.ini, or
// ~/.config/kinfold/shares.ini when XDG_CONFIG_HOME is unset or not an
// absolute path. An error when neither that nor HOME is set.
Result<std::string> SharesFilePath();

// The absolute path of a tafel, as its share is keyed: the file the name
// stands for (found without regard to case), with links and "." and ".."
// resolved. An error when the file cannot be found.
Result<std::string> TafelKey(std::string_view path);

// The shares file: a section per shared tafel, named by the tafel's absolute
// path, with its Server=, Id= and Secret=. It holds secrets, so it is read
// only when no one but its owner may read or write it (mode 0600) and is
// written with that mode.
class ShareFile {
 public:
  // Reads the file at path. A file that is not there holds no shares; one
  // that cannot be read, is not a regular file or whose mode is not 0600 is
  // an error that says so.
  static Result<ShareFile> Load(std::string path);

  std::optional<Share> Find(const std::string& key) const;
  // Records the share of the tafel with that key; false when the key cannot
  // be a section's name (it holds a line end).
  bool Set(const std::string& key, Share share);
  void Forget(const std::string& key);

  // Writes the file through the safe save; a new file (and its directory,
  // 0700) is made readable by its owner alone before anything is in it.
  Status Save() const;

  const std::string& path() const { return path_; }

  // The text the file holds; Parse reads it back.
  std::string Format() const;
  static std::map<std::string, Share> Parse(std::string_view text);

 private:
  std::string path_;
  std::map<std::string, Share> shares_;
};

}  // namespace kinfold
