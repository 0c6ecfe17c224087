/*
 * Checks that a print job goes where the port's KINFOLD_ variable points: appended to a file,
 * written to a FIFO that has a reader, or fed to the spooler lp. Each test sets up a temporary
 * directory and the environment first, then prints and looks at the bytes that arrived or at the
 * error. The spooler is a shell script from WriteFakeLp, found through PATH.
 */
#include "host/printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace kinfold {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// A stand-in for the spooler: records its arguments and the job, or fails
// the way a spooler without a printer does.
void WriteFakeLp(const TempDir& dir, bool fail) {
  std::string script =
      "#!/bin/sh\n"
      "printf '%s\\n' \"$@\" > \"" +
      (dir / "args") +
      "\"\n"
      "cat > \"" +
      (dir / "job") + "\"\n";
  // cat has read the whole job before this exit, so the failure reported is the script's message
  // and not a broken pipe.
  if (fail) script += "echo 'lp: The printer or class does not exist.' >&2\nexit 1\n";
  dir.Write("lp", script);
  chmod((dir / "lp").c_str(), 0755);
}

TEST(PrintJob, AFilePortReceivesTheJobAppended) {
  TempDir dir;
  ScopedEnv port("KINFOLD_LPT2", (dir / "printer.out").c_str());
  ASSERT_TRUE(PrintJob("LPT2", "first\r\n\f").ok());
  ASSERT_TRUE(PrintJob("LPT2", "second\r\n\f").ok());
  EXPECT_EQ(dir.Read("printer.out"),
            "first\r\n\f"
            "second\r\n\f");
}

TEST(PrintJob, TheSpoolerGetsTheJobOnItsInputWithoutAShell) {
  TempDir dir;
  WriteFakeLp(dir, false);
  // The fake lp comes first in PATH and hides a real one, while /usr/bin and /bin stay so that the
  // script finds cat.
  ScopedEnv path("PATH", (dir.path() + ":/usr/bin:/bin").c_str());
  {
    ScopedEnv port("KINFOLD_LPT1", nullptr);
    ASSERT_TRUE(PrintJob("LPT1", "job one\r\n").ok());
    EXPECT_EQ(dir.Read("job"), "job one\r\n");
    EXPECT_EQ(dir.Read("args"), "-s\n");
  }
  // A printer name with shell characters stays one argument.
  ScopedEnv port("KINFOLD_LPT3", "office;rm -rf x");
  ASSERT_TRUE(PrintJob("LPT3", "job two").ok());
  EXPECT_EQ(dir.Read("args"), "-s\n-doffice;rm -rf x\n");
}

TEST(PrintJob, AFailingOrMissingPrinterIsAnError) {
  TempDir dir;
  WriteFakeLp(dir, true);
  {
    ScopedEnv path("PATH", (dir.path() + ":/usr/bin:/bin").c_str());
    Status failed = PrintJob("LPT1", "x");
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().Describe(),
              "cannot print on LPT1: lp: The printer or class does not exist.");
  }
  {
    ScopedEnv path("PATH", (dir / "none").c_str());
    Status missing = PrintJob("LPT1", "x");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().Describe(),
              "cannot print on LPT1: the print spooler lp cannot be started: "
              "No such file or directory");
  }
  // The directory "no" does not exist, so the file for the port cannot be created.
  ScopedEnv port("KINFOLD_LPT1", (dir / "no/dir").c_str());
  Status unwritable = PrintJob("LPT1", "x");
  ASSERT_FALSE(unwritable.ok());
  EXPECT_EQ(unwritable.error().message, "No such file or directory");
  EXPECT_FALSE(PrintJob("LPT4", "x").ok());
}

TEST(PrintJob, AFifoPortIsWrittenWhenReadAndRefusedAtOnceWhenNot) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  ScopedEnv port("KINFOLD_LPT2", (dir / "fifo").c_str());
  // No process has the FIFO open for reading, so an open for writing that blocks would hang the
  // test here.
  Status unread = PrintJob("LPT2", "job");
  ASSERT_FALSE(unread.ok());
  EXPECT_EQ(unread.error().Describe(),
            "cannot print on LPT2 (" + (dir / "fifo") + "): nothing is reading from it");

  // O_NONBLOCK lets this open return without a writer; a blocking one would wait forever, as
  // PrintJob is called later by this same thread.
  int reader = open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(PrintJob("LPT2", "job\f").ok());
  char buffer[16];
  EXPECT_EQ(read(reader, buffer, sizeof buffer), 4);
  EXPECT_EQ(std::string(buffer, 4), "job\f");
  close(reader);
}

}  // namespace
}  // namespace kinfold
