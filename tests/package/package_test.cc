// The Debian package that cpack makes from this build, installed with dpkg
// into a scratch root: its control fields and conffile, the program
// answering from there, a check and a run with the configuration given,
// the systemd units not enabled, the manual page compressed as Debian
// wants, and a removal that keeps the sysop's edited configuration. One
// test, so that ctest never runs two cpack in the same build at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "filebase_writer.h"
#include "run_program.h"
#include "temp_dir.h"

#if !defined(FBPAGE_VERSION) || !defined(FBPAGE_CPACK) || !defined(FBPAGE_CPACK_CONFIG) || \
    !defined(FBPAGE_DPKG_DEB) || !defined(FBPAGE_DPKG) || !defined(FBPAGE_PACKAGE_TOOLS) ||   \
    !defined(FBPAGE_PACKAGE_MAINTAINER)
#error "the build must name the version, cpack, its configuration, dpkg and dpkg-deb, and the maintainer"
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

// dpkg working on the package database of `root` alone. Its maintainer
// scripts run outside the root (there is no shell in it); they leave the
// system's systemd alone when DPKG_ROOT is set.
RunResult Dpkg(const TempDir& dir, const std::string& root, std::vector<std::string> arguments) {
  std::vector<std::string> all = {"--root=" + root, "--force-not-root", "--force-script-chrootless",
                                  "--force-depends", "--log=/dev/null"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return RunProgram(FBPAGE_DPKG, dir.path(), all);
}

std::string Status(const TempDir& dir, const std::string& root) {
  const RunResult status = RunProgram(FBPAGE_DPKG, dir.path(), {"--root=" + root, "-s", "fbpage"});
  const std::size_t at = status.out.find("Status: ");
  return at == std::string::npos ? status.out + status.err : status.out.substr(at, status.out.find('\n', at) - at);
}

TEST(Package, InstalledIntoAScratchRootRunsChecksAndKeepsTheEditedConfiguration) {
  if (!FBPAGE_PACKAGE_TOOLS) GTEST_SKIP() << "dpkg, dpkg-deb, dpkg-shlibdeps (Debian's dpkg-dev) or file is missing";
  TempDir dir;
  const std::string deb = MakePackage(dir);
  ASSERT_NE(deb, "");

  // dpkg-shlibdeps found at least the C library and the version it needs.
  const RunResult fields =
      RunProgram(FBPAGE_DPKG_DEB, dir.path(), {"-f", deb, "Package", "Version", "Maintainer", "Depends"});
  ASSERT_EQ(fields.exitStatus, 0) << fields.err;
  EXPECT_NE(fields.out.find("Package: fbpage\n"), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("Version: " + kVersion + "\n"), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("Maintainer: " FBPAGE_PACKAGE_MAINTAINER "\n"), std::string::npos) << fields.out;
  EXPECT_EQ(fields.out.find("localhost"), std::string::npos) << fields.out;
  const std::size_t depends = fields.out.find("Depends: ");
  ASSERT_NE(depends, std::string::npos) << fields.out;
  const std::string dependsLine = fields.out.substr(depends, fields.out.find('\n', depends) - depends);
  EXPECT_NE(dependsLine.find("libc6 (>= "), std::string::npos) << dependsLine;
  const RunResult conffiles = RunProgram(FBPAGE_DPKG_DEB, dir.path(), {"-I", deb, "conffiles"});
  EXPECT_EQ(conffiles.out, "/etc/fbpage/fbpage.cfg\n");

  const std::string root = dir.MakeDir("root");
  fs::create_directories(root + "/var/lib/dpkg/info");
  fs::create_directories(root + "/var/lib/dpkg/updates");
  WriteWholeFile(root + "/var/lib/dpkg/status", "");
  const RunResult installed = Dpkg(dir, root, {"-i", deb});
  ASSERT_EQ(installed.exitStatus, 0) << installed.out << installed.err;
  EXPECT_EQ(Status(dir, root), "Status: install ok installed");

  const std::string program = root + "/usr/bin/fbpage";
  const std::string config = root + "/etc/fbpage/fbpage.cfg";
  ASSERT_TRUE(fs::is_regular_file(program));
  ASSERT_TRUE(fs::is_regular_file(config));
  EXPECT_TRUE(fs::is_regular_file(root + "/usr/share/doc/fbpage/changelog.gz"));
  // The settings' example is documentation: no settings are in use.
  EXPECT_TRUE(fs::is_regular_file(root + "/usr/share/doc/fbpage/examples/fbpage.ini"));
  EXPECT_FALSE(fs::exists(root + "/etc/fbpage/fbpage.ini"));
  EXPECT_TRUE(ReadWholeFile(root + "/usr/share/doc/fbpage/copyright")
                  .starts_with("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
  EXPECT_NE(ReadWholeFile(root + "/usr/share/doc/fbpage/copyright").find("\nLicense: Expat\n"), std::string::npos);

  const RunResult version = RunProgram(program, dir.path(), {"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.out, "fbpage " + kVersion + "\n");
  const RunResult help = RunProgram(program, dir.path(), {"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_NE(help.out.find("\nConfiguration: /etc/fbpage/fbpage.cfg\n"), std::string::npos) << help.out;

  // The sysop edits the installed configuration, checks it, then runs.
  const std::string www = dir.MakeDir("www");
  dir.MakeDir("base");
  WriteFileBase(dir / "base", "UPLOADS", BuildFileBase({TestFile{"README.TXT", "1234", "Read me first", {}}}));
  WriteWholeFile(config, dir / "base" + "\r\n" + www + "\r\nindex.htm\r\nUPLOADS uploads.htm /dl/up Uploads\r\n");
  const RunResult check = RunProgram(program, dir.path(), {"-c", config, "--check"});
  EXPECT_EQ(check.exitStatus, 0) << check.err;
  EXPECT_EQ(check.out, "area UPLOADS: 1 file, 1,234 bytes\ncheck: a run would write every page\n");
  EXPECT_TRUE(dir.List("www").empty());
  const RunResult run = RunProgram(program, dir.path(), {"--config=" + config, "--quiet"});
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(dir.List("www"), (std::vector<std::string>{"index.htm", "uploads.htm"}));

  // The service runs the program quietly and never as root; neither unit
  // is enabled by the install.
  const std::string service = ReadWholeFile(root + "/lib/systemd/system/fbpage.service");
  EXPECT_NE(service.find("\nExecStart=/usr/bin/fbpage --quiet\n"), std::string::npos) << service;
  EXPECT_NE(service.find("\nDynamicUser=yes\n"), std::string::npos) << service;
  EXPECT_TRUE(fs::is_regular_file(root + "/lib/systemd/system/fbpage.timer"));
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    EXPECT_FALSE(entry.path().string().ends_with(".wants")) << entry.path();
  }

  // gzip -9n: the header holds no name and no time, and says "most compression".
  const std::string manual = ReadWholeFile(root + "/usr/share/man/man1/fbpage.1.gz");
  ASSERT_GE(manual.size(), 10u);
  EXPECT_EQ(manual.substr(0, 3), "\x1f\x8b\x08");
  EXPECT_EQ(manual[3] & 0x08, 0) << "a file name in the header";
  EXPECT_EQ(manual.substr(4, 4), std::string(4, '\0')) << "a time in the header";
  EXPECT_EQ(manual[8], 2) << "not the most compression";

  // Removed, the program goes and the edited configuration stays, as a
  // conffile does; installed again, the edit is kept; purged, it goes.
  const std::string edited = ReadWholeFile(config);
  const RunResult removed = Dpkg(dir, root, {"-r", "fbpage"});
  EXPECT_EQ(removed.exitStatus, 0) << removed.out << removed.err;
  EXPECT_EQ(Status(dir, root), "Status: deinstall ok config-files");
  EXPECT_FALSE(fs::exists(program));
  EXPECT_EQ(ReadWholeFile(config), edited);
  ASSERT_EQ(Dpkg(dir, root, {"-i", deb}).exitStatus, 0);
  EXPECT_EQ(ReadWholeFile(config), edited);
  const RunResult purged = Dpkg(dir, root, {"-P", "fbpage"});
  EXPECT_EQ(purged.exitStatus, 0) << purged.out << purged.err;
  EXPECT_FALSE(fs::exists(config));
  EXPECT_FALSE(fs::exists(program));
}

}  // namespace
}  // namespace fbpage::testing
