// The Debian package that cpack makes from this build, unpacked under a
// scratch root: its control fields, the program answering from there and
// through /usr/bin/fbpage, and a run reading the configuration beside the
// program in /opt/fbpage/bin. One test, so that ctest never runs two cpack
// in the same build at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "filebase_writer.h"
#include "run_program.h"
#include "temp_dir.h"

#if !defined(FBPAGE_VERSION) || !defined(FBPAGE_CPACK) || !defined(FBPAGE_CPACK_CONFIG) || \
    !defined(FBPAGE_DPKG_DEB) || !defined(FBPAGE_PACKAGE_TOOLS)
#error "the build must name the version, cpack, its configuration and dpkg-deb, and say whether all are there"
#endif

namespace fbpage::testing {
namespace {

namespace fs = std::filesystem;

const std::string kVersion = FBPAGE_VERSION;

// Makes the package in DIR/out and returns its path, or "" with a failure.
std::string MakePackage(const TempDir& dir) {
  const RunResult made =
      RunProgram(FBPAGE_CPACK, dir.path(), {"-G", "DEB", "--config", FBPAGE_CPACK_CONFIG, "-B", dir / "out"});
  EXPECT_EQ(made.exitStatus, 0) << made.out << made.err;
  const std::string prefix = "fbpage_" + kVersion + "_";
  std::string deb;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir / "out")) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix) && name.ends_with(".deb")) deb = entry.path().string();
  }
  EXPECT_NE(deb, "") << "no " << prefix << "ARCH.deb: " << made.out;
  return deb;
}

TEST(Package, UnpackedUnderAScratchRootRunsAndReadsTheConfigurationBesideTheProgram) {
  if (!FBPAGE_PACKAGE_TOOLS) GTEST_SKIP() << "dpkg-deb, dpkg-shlibdeps (Debian's dpkg-dev) or file is missing";
  const TempDir dir;
  const std::string deb = MakePackage(dir);
  ASSERT_NE(deb, "");

  // dpkg-shlibdeps found at least the C library and the version it needs.
  const RunResult fields =
      RunProgram(FBPAGE_DPKG_DEB, dir.path(), {"-f", deb, "Package", "Version", "Maintainer", "Depends"});
  ASSERT_EQ(fields.exitStatus, 0) << fields.err;
  EXPECT_NE(fields.out.find("Package: fbpage\n"), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("Version: " + kVersion + "\n"), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("Maintainer: "), std::string::npos) << fields.out;
  const std::size_t depends = fields.out.find("Depends: ");
  ASSERT_NE(depends, std::string::npos) << fields.out;
  const std::string dependsLine = fields.out.substr(depends, fields.out.find('\n', depends) - depends);
  EXPECT_NE(dependsLine.find("libc6 (>= "), std::string::npos) << dependsLine;

  const std::string root = dir / "root";
  const RunResult unpacked = RunProgram(FBPAGE_DPKG_DEB, dir.path(), {"-x", deb, root});
  ASSERT_EQ(unpacked.exitStatus, 0) << unpacked.err;
  const std::string programDir = root + "/opt/fbpage/bin";
  const std::string link = root + "/usr/bin/fbpage";
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_regular_file(programDir + "/fbpage.cfg.example"));
  EXPECT_TRUE(fs::is_regular_file(root + "/usr/share/man/man1/fbpage.1.gz"));

  for (const std::string& program : {programDir + "/fbpage", link}) {
    SCOPED_TRACE(program);
    const RunResult version = RunProgram(program, dir.path(), {"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out, "fbpage " + kVersion + "\n");
    const RunResult help = RunProgram(program, dir.path(), {"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.out.find("\nConfiguration: " + fs::canonical(programDir).string() + "/fbpage.cfg\n"),
              std::string::npos)
        << help.out;
  }

  const std::string www = dir / "www";
  fs::create_directory(www);
  WriteWholeFile(programDir + "/fbpage.cfg", dir / "base\r\n" + www + "\r\nindex.htm\r\n");
  const RunResult run = RunProgram(link, dir.path());
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_TRUE(fs::is_regular_file(www + "/index.htm"));

  // The example service starts the program where the package puts it.
  const std::string service = ReadWholeFile(root + "/opt/fbpage/share/doc/fbpage/fbpage.service");
  EXPECT_NE(service.find("\nExecStart=/opt/fbpage/bin/fbpage\n"), std::string::npos) << service;
  EXPECT_TRUE(fs::is_regular_file(root + "/opt/fbpage/share/doc/fbpage/fbpage.timer"));
}

}  // namespace
}  // namespace fbpage::testing
