// A whole run over a small file base of any bytes: two areas that share
// the fuzzer's .ixb, .dat and .exb. Whatever the bytes, the run ends with a
// status, leaves no temporary file, and a complete run leaves complete pages.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "app/run_main.h"
#include "fuzz_input.h"
#include "platform/error_numbers.h"

using namespace fbpage;

namespace {

std::string Directory(const std::string& name) {
  const std::string path = fuzz::ScratchDirectory() + "/" + name;
  std::filesystem::create_directories(path);
  return path;
}

std::string Bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool EndsWith(const std::string& path, std::string_view tail) { return Bytes(path).ends_with(tail); }

// An area page of the file base's texts is ASCII, and CR and LF stand only
// as line ends: every text byte outside TAB and 0x20-0x7E became a reference.
bool PlainLines(const std::string& path) {
  const std::string bytes = Bytes(path);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      ++i;
    } else if ((c < 0x20 && c != '\t') || c >= 0x7F) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The console goes to standard output; keep the fuzzer's log readable.
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) ::dup2(null, STDOUT_FILENO);
  const std::string base = Directory("base");
  const std::string www = Directory("www");
  fuzz::WriteWholeFile(fuzz::ScratchDirectory() + "/fbpage.cfg",
                       base + "\r\n" + www + "\r\n" + "index.htm\r\n" +
                           "AREA area.htm /dl/ Area one\r\n; comment\r\nAREA again.htm /x Area & again\r\nNONE none.htm\r\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputBytes input(data, size);
  const std::size_t indexSize = input.Byte() * 2u;
  const std::size_t dataSize = input.Byte() * 4u;
  const std::string base = fuzz::ScratchDirectory() + "/base/AREA";
  fuzz::WriteWholeFile(base + ".ixb", input.Take(indexSize));
  fuzz::WriteWholeFile(base + ".dat", input.Take(dataSize));
  fuzz::WriteWholeFile(base + ".exb", input.Rest());
  const std::string www = fuzz::ScratchDirectory() + "/www";
  for (const auto& entry : std::filesystem::directory_iterator(www)) std::filesystem::remove(entry.path());

  const int status = RunMain({.configPath = fuzz::ScratchDirectory() + "/fbpage.cfg"});
  for (const auto& entry : std::filesystem::directory_iterator(www)) {
    FBPAGE_FUZZ_CHECK(!entry.path().filename().string().starts_with(".fbpage-"));
  }
  if (status == 0) {
    FBPAGE_FUZZ_CHECK(EndsWith(www + "/index.htm", "</body>\r\n"));
    FBPAGE_FUZZ_CHECK(EndsWith(www + "/area.htm", "</body>\r\n"));
    FBPAGE_FUZZ_CHECK(EndsWith(www + "/again.htm", "</body>\r\n"));
    FBPAGE_FUZZ_CHECK(PlainLines(www + "/area.htm") && PlainLines(www + "/again.htm"));
  } else {
    FBPAGE_FUZZ_CHECK(status == platform::kShortRead || status == platform::kFileNotFound);
  }
  return 0;
}
