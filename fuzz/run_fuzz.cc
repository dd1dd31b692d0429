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

bool EndsWith(const std::string& path, std::string_view tail) {
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return bytes.ends_with(tail);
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

  const int status = RunMain(ShortText(fuzz::ScratchDirectory() + "/"));
  for (const auto& entry : std::filesystem::directory_iterator(www)) {
    FBPAGE_FUZZ_CHECK(!entry.path().filename().string().starts_with(".fbpage-"));
  }
  if (status == 0) {
    FBPAGE_FUZZ_CHECK(EndsWith(www + "/index.htm", "</body>\r\n"));
    FBPAGE_FUZZ_CHECK(EndsWith(www + "/area.htm", "</body>\r\n"));
    FBPAGE_FUZZ_CHECK(EndsWith(www + "/again.htm", "</body>\r\n"));
  } else {
    FBPAGE_FUZZ_CHECK(status == platform::kShortRead || status == platform::kFileNotFound);
  }
  return 0;
}
