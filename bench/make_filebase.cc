// Writes a file base of the benchmark's from a fixed seed: every run of the
// benchmark reads the same bytes.
//
//   make_filebase [--real | --million] DIR
//
// writes DIR/CODE.ixb, .dat and .exb for each legacy area, DIR/CODE.shd,
// .sid and .sdt for each current one: the main base's areas, or with
// --real the 400 areas shaped like a real BBS's, or with --million the
// current-format area of a million files (see areas.h). DIR must be an
// absolute path: a base is hundreds of MiB, and belongs under /tmp or a
// build directory, never beside the sources.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "areas.h"
#include "filebase_writer.h"
#include "smb_writer.h"

namespace {

using fbpage::testing::BuildFileBase;
using fbpage::testing::BuildFileBaseInSlots;
using fbpage::testing::FileBaseBytes;
using fbpage::testing::NameField;
using fbpage::testing::SmbBaseWriter;
using fbpage::testing::SmbTestFile;
using fbpage::testing::TestFile;
using fbpage::testing::WriteFileBase;

constexpr std::uint64_t kSeed = 0x66627061676542ull;
constexpr std::size_t kDataRecord = 118;
constexpr std::size_t kBlock = 512;

using bench::Random;

constexpr char kNameChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-";
// A few words need escaping in a page, as uploaders' texts do.
constexpr const char* kWords[] = {
    "the",    "game",   "utility", "for",       "DOS",  "with",  "source", "archive", "BBS",  "door",
    "ANSI",   "editor", "v2.10",   "shareware", "demo", "music", "MOD",    "tracker", "fast", "new",
    "update", "patch",  "fixes",   "&",         "<beta>", "driver", "modem", "16550", "UART", "docs",
};

std::string RandomName(Random& random) {
  std::string name;
  for (std::size_t n = random.Between(1, 8); n > 0; --n) name += kNameChars[random.Between(0, sizeof kNameChars - 2)];
  name += '.';
  for (std::size_t n = random.Between(0, 3); n > 0; --n) name += kNameChars[random.Between(0, 25)];
  return name;
}

std::string RandomText(Random& random, std::size_t maxLength) {
  std::string text;
  const std::size_t want = random.Between(maxLength / 3, maxLength);
  while (text.size() < want) {
    if (!text.empty()) text += ' ';
    text += kWords[random.Between(0, std::size(kWords) - 1)];
  }
  text.resize(std::min(text.size(), maxLength));
  return text;
}

// Half the files carry an extended description of 1 to 20 lines, each kept
// short enough that the whole text fits one 512-byte block: one data record
// and one block per file, file i getting record i and block i unless shuffled.
TestFile RandomFile(Random& random) {
  TestFile file;
  file.name = RandomName(random);
  file.size = std::to_string(random.Between(0, 999999999) >> random.Between(0, 20));
  file.description = RandomText(random, 58);
  if (random.Between(0, 1) == 1) {
    const std::size_t lines = random.Between(1, 20);
    const std::size_t width = std::min<std::size_t>(60, (511 - 2 * (lines - 1)) / lines);
    for (std::size_t i = 0; i < lines; ++i) file.extended.push_back(RandomText(random, width));
  }
  return file;
}

std::vector<TestFile> RandomArea(Random& random, std::size_t count) {
  std::vector<TestFile> files(count);
  for (TestFile& file : files) file = RandomFile(random);
  return files;
}

// The same random files in the current format, written one by one: the
// description as the summary, the extended lines as a text of CR LF lines.
void WriteCurrentArea(Random& random, const std::string& directory, const bench::Area& area) {
  SmbBaseWriter writer(directory, area.code);
  for (std::size_t i = 0; i < area.files; ++i) {
    const TestFile file = RandomFile(random);
    SmbTestFile current{.name = file.name, .summary = file.description, .size = std::stoull(file.size)};
    if (!file.extended.empty()) {
      std::string text;
      for (const std::string& line : file.extended) text += (text.empty() ? "" : "\r\n") + line;
      current.text = text;
    }
    writer.Add(current);
  }
  writer.Finish();
}

// The files in name order in the index (names compared as the BBS sorts
// them, case folded, ties in upload order), each one's data record and
// .exb block in a slot of a fixed shuffle of all the area's slots.
FileBaseBytes ShuffledFileBase(Random& random, std::vector<TestFile> files) {
  const auto upper = [](const TestFile& file) {
    std::string name = NameField(file.name);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
  };
  std::stable_sort(files.begin(), files.end(),
                   [&](const TestFile& a, const TestFile& b) { return upper(a) < upper(b); });
  std::vector<std::size_t> slots(files.size());
  for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = i;
  for (std::size_t i = slots.size(); i > 1; --i) std::swap(slots[i - 1], slots[random.Between(0, i - 1)]);

  return BuildFileBaseInSlots(files, slots);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[1] : "";
  if ((argc != 2 && argc != 3) || (argc == 3 && mode != "--real" && mode != "--million") ||
      argv[argc - 1][0] != '/') {
    std::fprintf(stderr, "usage: make_filebase [--real | --million] DIR (an absolute path)\n");
    return 2;
  }
  const std::string directory = argv[argc - 1];
  std::filesystem::create_directories(directory);
  Random random{kSeed};
  const std::vector<bench::Area> areas = mode == "--real"      ? bench::RealAreas()
                                         : mode == "--million" ? bench::MillionAreas()
                                                               : bench::AllAreas();
  for (const bench::Area& area : areas) {
    if (area.format == bench::Format::kCurrent) {
      WriteCurrentArea(random, directory, area);
      continue;
    }
    std::vector<TestFile> files = RandomArea(random, area.files);
    const FileBaseBytes bytes = area.layout == bench::Layout::kShuffled ? ShuffledFileBase(random, std::move(files))
                                                                        : BuildFileBase(files);
    if (bytes.dat.size() != area.files * kDataRecord || bytes.exb.size() != area.files * kBlock) {
      std::fprintf(stderr, "make_filebase: %s does not have one record and one block per file\n",
                   area.code.c_str());
      return 1;
    }
    WriteFileBase(directory, area.code, bytes);
  }
  return 0;
}
