/*
 * Checks how shares and their secrets are kept on disk, in files made inside a temporary
 * directory. A ShareFile is loaded, changed with Set or Forget and written by Save, and the tests
 * load it again to see what really reached the disk. The last two tests cover where that file lies
 * and the key under which a tafel is stored in it.
 */
#include "share/share_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/temp_dir.h"

namespace kinfold {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type. A
// path that stat cannot read gives 0, which matches no mode expected here.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(ShareFile, IsWrittenForItsOwnerAloneAndReadsBackEveryShare) {
  TempDir dir;
  const std::string path = dir / "config/kinfold/shares.ini";
  // A umask that would leave the file readable by all changes nothing.
  const mode_t old_mask = umask(0);
  Result<ShareFile> file = ShareFile::Load(path);
  ASSERT_TRUE(file.ok());
  EXPECT_FALSE(file->Find("/home/ann/A.TT"));
  ASSERT_TRUE(file->Set("/home/ann/A.TT", {"https://s.example", "id1", "secret1"}));
  // A path may hold "]" and "=": the section's name ends at its last "]".
  ASSERT_TRUE(file->Set("/home/ann/odd]=[x.TT", {"http://127.0.0.1:8080", "id2", "secret2"}));
  // A line break would cut the section's header line in two, so Set refuses such a path, and the
  // file read below has two sections.
  EXPECT_FALSE(file->Set("/home/ann/two\nlines.TT", {"https://s", "id3", "s3"}));
  // The umask belongs to the whole process, so the result of Save is kept and checked after the
  // old mask is back.
  const Status saved = file->Save();
  umask(old_mask);
  ASSERT_TRUE(saved.ok()) << saved.error().Describe();

  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(ModeOf(dir / "config/kinfold"), 0700u);
  EXPECT_EQ(dir.Read("config/kinfold/shares.ini"),
            "[/home/ann/A.TT]\nServer=https://s.example\nId=id1\nSecret=secret1\n\n"
            "[/home/ann/odd]=[x.TT]\nServer=http://127.0.0.1:8080\nId=id2\nSecret=secret2\n");

  Result<ShareFile> again = ShareFile::Load(path);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->Find("/home/ann/odd]=[x.TT"),
            (Share{"http://127.0.0.1:8080", "id2", "secret2"}));
  again->Forget("/home/ann/A.TT");
  ASSERT_TRUE(again->Save().ok());
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_FALSE(ShareFile::Load(path)->Find("/home/ann/A.TT"));
}

TEST(ShareFile, AFileOthersMayReadOrThatIsNoFileIsAMessage) {
  TempDir dir;
  struct Case {
    mode_t mode;
    std::string says;
  };
  // The mode must be exactly 0600: even 0400, which is stricter, is refused, and the message names
  // both the mode wanted and the one found.
  for (const Case& c :
       {Case{0644, "0644"}, Case{0640, "0640"}, Case{0400, "0400"}, Case{0666, "0666"}}) {
    dir.Write("shares.ini", "[/a.TT]\nServer=https://s\nId=i\nSecret=s\n");
    chmod((dir / "shares.ini").c_str(), c.mode);
    Result<ShareFile> file = ShareFile::Load(dir / "shares.ini");
    ASSERT_FALSE(file.ok()) << c.says;
    EXPECT_NE(file.error().Describe().find("mode 0600"), std::string::npos)
        << file.error().Describe();
    EXPECT_NE(file.error().Describe().find(c.says), std::string::npos) << c.says;
  }
  // A missing file holds no shares yet.
  Result<ShareFile> missing = ShareFile::Load(dir / "none.ini");
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(missing->Find("/a.TT"));
  mkdir((dir / "dir.ini").c_str(), 0700);
  Result<ShareFile> directory = ShareFile::Load(dir / "dir.ini");
  ASSERT_FALSE(directory.ok());
  EXPECT_NE(directory.error().Describe().find("not a regular file"), std::string::npos);
}

// The secrets in a file of another mode stay as they are.
TEST(ShareFile, SavingOverAFileOfAnotherModeIsRefused) {
  TempDir dir;
  // The file does not exist at Load and appears with mode 0644 afterwards, so Save has to check
  // the mode itself and cannot rely on what Load saw.
  Result<ShareFile> file = ShareFile::Load(dir / "shares.ini");
  ASSERT_TRUE(file.ok());
  dir.Write("shares.ini", "");
  chmod((dir / "shares.ini").c_str(), 0644);
  ASSERT_TRUE(file->Set("/a.TT", {"https://s", "i", "secret"}));
  const Status saved = file->Save();
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(dir.Read("shares.ini"), "");
}

TEST(SharesFilePath, FollowsXdgConfigHomeThenHome) {
  struct Case {
    const char* xdg;
    const char* home;
    std::string path;  // empty: an error
  };
  // A relative XDG_CONFIG_HOME is passed over in favour of HOME, and a slash at the end of HOME is
  // not doubled.
  const Case cases[] = {
      {"/x/cfg", "/home/ann", "/x/cfg/kinfold/shares.ini"},
      {"relative/cfg", "/home/ann", "/home/ann/.config/kinfold/shares.ini"},
      {nullptr, "/home/ann/", "/home/ann/.config/kinfold/shares.ini"},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    Result<std::string> path = SharesFilePath();
    if (c.path.empty()) {
      EXPECT_FALSE(path.ok());
    } else {
      ASSERT_TRUE(path.ok());
      EXPECT_EQ(*path, c.path);
    }
  }
}

TEST(TafelKey, IsTheAbsolutePathOfTheFileFoundWithoutRegardToCase) {
  TempDir dir;
  dir.Write("mytafel.tt", "N Ann\r\n");
  testing::ScopedCurrentDir here(dir.path());
  Result<std::string> key = TafelKey("./sub/../MYTAFEL.TT");
  // The directory does not exist, so "sub/.." cannot be resolved.
  EXPECT_FALSE(key.ok());
  key = TafelKey("MYTAFEL.TT");
  ASSERT_TRUE(key.ok());
  // The temporary directory may itself be reached through a symbolic link, so the expected key
  // starts from its resolved path. The name is spelled as on disk, which gives both spellings one
  // key.
  char real[4096];
  ASSERT_NE(realpath(dir.path().c_str(), real), nullptr);
  EXPECT_EQ(*key, std::string(real) + "/mytafel.tt");
}

}  // namespace
}  // namespace kinfold
