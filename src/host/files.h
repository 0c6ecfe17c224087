#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host/error.h"

namespace kinfold {

// Names are matched as DOS matched them. Each component of the path that does
// not exist exactly is looked up among the entries of its directory without
// regard to ASCII case (among several matches the first in byte order). The
// result is the path as it stands on disk; from the first component that
// matches nothing on, the rest is kept as given, so writing to the result
// creates a new file spelled as the caller spelled it.
std::string ResolvePath(std::string_view path);

// The name of the entry of the open directory dir_fd that name stands for, as
// ResolvePath matches one component: the name itself when it exists, else the
// first in byte order that equals it without regard to ASCII case. Nothing
// when none does. Costs the same however deep the directory lies.
std::optional<std::string> FindEntryAt(int dir_fd, std::string_view name);

// A path as the system can take it: an absolute one longer than the system
// takes whole (PATH_MAX) that lies inside the current directory, as deep as
// that may lie, becomes the same path relative to it. Any other stays as it is.
std::string ReachablePath(std::string_view path);

// Whether a regular file (or a directory) exists at the resolved path.
bool FileExists(std::string_view path);
bool DirectoryExists(std::string_view path);
// Whether no directory stands at the path any more: nothing is there, or
// something else is. One that cannot be looked at (no permission) is not gone.
bool DirectoryGone(std::string_view path);

// The largest file a reader takes in whole: 1 GiB.
inline constexpr std::size_t kReadLimit = std::size_t{1} << 30;

// Reads the whole file at the resolved path as bytes, into memory of its own:
// another program that cuts the file short or writes to it meanwhile cannot
// disturb the reader. A file (or an endless stream) longer than limit is
// refused with "File too large"; memory that cannot be had is "Cannot
// allocate memory", never an abort.
Result<std::string> ReadFile(std::string_view path, std::size_t limit = kReadLimit);

// The bytes of a whole file, in one block of memory of their own.
struct ReadBlock {
  std::unique_ptr<char[]> bytes;
  std::size_t length = 0;
  std::string_view view() const { return {bytes.get(), length}; }
};

// Reads the whole file at the resolved path as ReadFile does (the same limit
// and errors), piece by piece of up to piece_bytes into one block that holds
// the file's size and a byte more: `opened` is told the size before the first
// read (0 for a stream, whose block doubles as it fills), and `grown` is
// handed all the bytes read so far after each piece, while the newest are
// fresh in the cache.
Result<ReadBlock> ReadFileGrowing(std::string_view path, std::size_t piece_bytes,
                                  const std::function<void(std::size_t size)>& opened,
                                  const std::function<void(std::string_view so_far)>& grown);
// A file's bytes held in memory: mapped from the file by MapFile, or a copy.
class FileBytes {
 public:
  FileBytes() = default;
  explicit FileBytes(std::string bytes) : read_(std::move(bytes)) {}
  FileBytes(FileBytes&& other) noexcept { *this = std::move(other); }
  FileBytes& operator=(FileBytes&& other) noexcept;
  ~FileBytes();

  std::string_view view() const {
    return mapped_ ? std::string_view(mapped_, mapped_size_) : std::string_view(read_);
  }
  // Whether the mapped file was cut short while mapped: the bytes past its
  // new end read as zeros since.
  bool Changed() const;
  // Lets the pages of a mapped file go from this process once a pass over
  // them is done: they stay in the page cache, and a later read of one maps
  // it again, so a reader that then reads a few places of a large file holds
  // those alone. Nothing for a copy.
  void LetPagesGo() const;
  // The same of the pages from the one that holds begin to the last that
  // ends at or before end: a pass that has read up to end lets go of what
  // lies behind it, and holds only the part of a large file it is reading.
  void LetPagesGo(std::size_t begin, std::size_t end) const;

 private:
  friend Result<FileBytes> MapFile(std::string_view path);
  void Release();

  std::string read_;
  const char* mapped_ = nullptr;
  std::size_t mapped_size_ = 0;
  std::size_t watch_ = 0;  // the mapping's entry among those a SIGBUS may strike
};

// The bytes of the file as ReadFile reads them, with its errors, but a
// regular file is mapped into memory rather than copied: a large file is
// read at memory speed and held once, in the page cache. Unlike ReadFile's
// copy, the mapping shares the file: when another program cuts the file short
// while it is mapped, the bytes past the new end read as zeros (the SIGBUS
// of touching them is caught) and Changed() says so, so a reader asks it once
// its pass is over. A reader maps a file only for the one pass in which it
// reads it, and copies what it keeps.
Result<FileBytes> MapFile(std::string_view path);

// Reads the file at the resolved path as ReadFile does, but only a regular
// file, opened without waiting: a directory, a FIFO with no writer, a device
// or a socket of that name (or at the end of a link of that name) is the
// error "Not a regular file", never a wait.
Result<std::string> ReadRegularFileWhole(std::string_view path, std::size_t limit = kReadLimit);

// Reads at most max bytes from the start of the file; what lies past them is
// never read, so a huge or endless file costs no more than max.
Result<std::string> ReadFileStart(std::string_view path, std::size_t max);

// Where the bytes of a file go, piece by piece, so a large file is written
// without first being built whole in memory.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

// A sink that gathers the bytes in a string.
class StringSink : public ByteSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  void Write(std::string_view bytes) override { out_.append(bytes); }

 private:
  std::string& out_;
};

// Writes a file's bytes into the sink it is given.
using ByteWriter = std::function<void(ByteSink&)>;

// Replaces the file at the resolved path with contents, or creates it.
//
// A symbolic link is followed to the end of its chain and the file it points
// to is written, so the link stays a link. A regular file of one link gets its
// bytes in a new file beside it (in its own directory), renamed over it only
// when complete, so a failure (disk full, no permission) leaves the old file
// whole; the new file keeps the old one's mode, owner and group where it can.
// A file with other hard links, one whose owner could not be given back, or
// one in a folder the user may not write is written in place, so that the
// other names and the owner stay; it is locked (flock) against other saves
// for the whole save, a second one waiting a few seconds and then failing
// with "another program is saving it", and its old contents are first copied
// aside (in memory where the folder takes no copy) and put back if the write
// fails. A FIFO, a device or a socket is written into as it is, never
// replaced, and one that nothing reads from is an error at once instead of a
// wait. A target that the user may not write is refused like DOS refused a
// read-only file.
//
// The work file of new contents is named ".", the first 8 bytes of the
// target's name, ".kf" and random letters; the copy of old contents ".", the
// target's name, ".old" and random letters. Each is removed when the save
// ends, fails, or is stopped by SIGINT, SIGTERM or SIGHUP, except a copy of
// old contents that the file may need back. A save also removes, from the
// target's folder, the work files of new contents that saves killed outright
// left there: only names of that pattern, only files no live save holds.
Status ReplaceFile(std::string_view path, std::string_view contents);
Status ReplaceFile(std::string_view path, const ByteWriter& write);

// The copy of its old contents that a save of the file at path left when it
// was stopped while writing the file in place, so that the file itself may
// be cut short or mixed; nothing when there is none. A copy that a live save
// holds is no leftover.
std::optional<std::string> LeftoverCopyOf(std::string_view path);

// Opens path with flags (and mode for a new file) without waiting for a
// reader, a carrier or a printer to come: a FIFO that nothing reads from is
// the error "nothing is reading from it". The descriptor blocks as usual once
// it is open.
Result<int> OpenWithoutWaiting(const std::string& path, int flags, mode_t mode);

// Opens a file for reading, its name resolved as ResolvePath does; -1 when
// it cannot be opened. CloseFile closes it again.
int OpenForReading(std::string_view path);
void CloseFile(int fd);
// Reads an open file from where it stands to its end, handing each piece
// read (up to 64 KiB) to `visit`. A read that fails ends the file.
void ReadPieces(int fd, const std::function<void(std::string_view)>& visit);
// The same, until `visit` returns false; false when it did.
bool ReadPiecesWhile(int fd, const std::function<bool(std::string_view)>& visit);
// The size of an open regular file; nothing for anything else.
std::optional<std::uint64_t> RegularFileSize(int fd);
// Reads the regular file at path (as given, not resolved) from start to end,
// handing each piece read (up to piece_bytes) to `visit`. A named pipe with no
// writer cannot make it wait; anything but a regular file is refused, a
// directory as "Is a directory". Errors name the file as `shown`.
Status ReadRegularFile(const std::string& path, std::string_view shown, std::size_t piece_bytes,
                       const std::function<void(std::string_view)>& visit);

// Whether standard error is still open, and whether it is a terminal.
bool StandardErrorIsOpen();
bool StandardErrorIsTerminal();

// Deletes the file at the resolved path. A file that is not there is no error.
Status RemoveFile(std::string_view path);

// dir + name with exactly one separator between them; an empty dir gives name.
std::string JoinPath(std::string_view dir, std::string_view name);
// The directory ending in "/", as a DataSet path is written.
std::string WithClosingSeparator(std::string_view dir);

}  // namespace kinfold
