// The BBS's writers wait for a current-format area's shared lock (the base
// header's 32 bytes) while a run reads the area, and give up after 10 s: the
// run holds it while it reads the area's files, and lets go of it as soon as
// the last file has been read, before its page is finished. The test build
// stops itself at chosen file operations, so the lock is looked at in the
// very state of the run, with no timing to guess.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "e2e_fixture.h"
#include "faulty_program.h"
#include "smb_writer.h"

namespace fbpage::testing {
namespace {

// True when a lock on the base header stands that a writer's exclusive
// lock would wait for.
bool WriterWouldWait(const std::string& shd) {
  const int fd = ::open(shd.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << shd;
  struct flock probe = {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 32;
  EXPECT_EQ(::fcntl(fd, F_OFD_GETLK, &probe), 0);
  ::close(fd);
  return probe.l_type != F_UNLCK;
}

// Waits until the started run `pid` has stopped itself.
void WaitForStop(int pid) {
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status)) << "the run ended before it came to its stop";
}

class SharedLock : public Site {};

TEST_F(SharedLock, IsHeldWhileTheFilesAreReadAndLetGoBeforeThePageIsFinished) {
  std::vector<SmbTestFile> files;
  for (int i = 0; i < 500; ++i) {
    SmbTestFile file;
    file.name = std::to_string(i).insert(0, 1, 'F').append(".ZIP");
    file.summary = "a file";
    file.size = static_cast<std::uint64_t>(i);
    if (i % 2 == 0) file.text = "its text\r\n";
    files.push_back(file);
  }
  WriteSmbBase(dir_ / "base", "CUR", BuildSmbBase(files));
  Configure({"CUR cur.htm /dl/ Current"});
  const RunResult clean = Run();
  ASSERT_EQ(clean.exitStatus, 0) << clean.err;
  const std::string page = Page("cur.htm");
  WriteWholeFile(dir_ / "www/cur.htm", "old\r\n");

  // Stops: at the second file's header (the first header is the base
  // header's read, the first file's two), then before the page is published.
  program_ = InstallProgram(dir_.path(), FaultyProgram());
  const CapturePaths paths = MakeCapturePaths();
  const int pid = StartProgram(program_, dir_.path(), paths.out, paths.err,
                               {PauseArgument("read", "CUR.shd", 4), PauseArgument("publish", "/cur.htm", 1)});
  ASSERT_NO_FATAL_FAILURE(WaitForStop(pid));
  EXPECT_TRUE(WriterWouldWait(Base("CUR.shd"))) << "no lock while the area's files are read";
  ::kill(pid, SIGCONT);

  ASSERT_NO_FATAL_FAILURE(WaitForStop(pid));
  EXPECT_FALSE(WriterWouldWait(Base("CUR.shd"))) << "the lock is still held when the page is done";
  EXPECT_EQ(Page("cur.htm"), "old\r\n");
  ::kill(pid, SIGCONT);

  const RunResult run = WaitProgram(pid, paths.out, paths.err);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, clean.out);
  EXPECT_TRUE(Page("cur.htm") == page) << "the page differs from the run without stops";
}

}  // namespace
}  // namespace fbpage::testing
