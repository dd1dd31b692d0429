// Blocks read at many positions by two threads: each block comes back as
// one read of it would give it, whatever the order of the positions, with a
// helper thread or without.
#include "platform/split_reads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filebase_writer.h"
#include "temp_dir.h"

namespace fbpage::platform {
namespace {

using testing::TempDir;

constexpr std::size_t kBlock = 512;

std::string FileBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / kBlock);
  return bytes;
}

TEST(SplitReads, GiveEachBlockAsAReadOfItWould) {
  TempDir dir;
  const std::string bytes = FileBytes(300 * kBlock + 100);  // the last block short
  testing::WriteWholeFile(dir / "AREA.exb", bytes);
  File file;
  FileName name = ResolveName(dir / "AREA.exb");
  ASSERT_TRUE(OpenForReading(name, file).ok());

  // Out of order, one twice, the short last block and one past the end.
  std::vector<std::uint64_t> positions;
  for (std::size_t i = 0; i < 257; ++i) positions.push_back((i * 113 % 300) * kBlock);
  positions.push_back(300 * kBlock);
  positions.push_back(5 * kBlock);
  positions.push_back(400 * kBlock);
  SplitReads reads;
  for (int round = 0; round < 3; ++round) {  // the helper serves one read after another
    std::vector<char> out(positions.size() * (kBlock + 8), 'x');
    std::vector<std::size_t> got(positions.size(), 0);
    reads.Read(BlockReads{file, positions.data(), positions.size(), kBlock, kBlock + 8, out.data(), got.data()});
    for (std::size_t i = 0; i < positions.size(); ++i) {
      const std::size_t at = static_cast<std::size_t>(std::min<std::uint64_t>(positions[i], bytes.size()));
      const std::string want = bytes.substr(at, kBlock);
      ASSERT_EQ(got[i], want.size()) << i;
      ASSERT_EQ(std::string(out.data() + i * (kBlock + 8), got[i]), want) << i;
    }
  }
  EXPECT_TRUE(Close(file).ok());
}

TEST(SplitReads, MarkABlockWhoseReadFailedAsNotRead) {
  std::vector<std::uint64_t> positions = {0, kBlock, 2 * kBlock, 3 * kBlock};
  std::vector<char> out(positions.size() * kBlock);
  std::vector<std::size_t> got(positions.size(), 0);
  SplitReads reads;
  reads.Read(BlockReads{File{}, positions.data(), positions.size(), kBlock, kBlock, out.data(), got.data()});
  for (const std::size_t one : got) EXPECT_EQ(one, kBlockNotRead);
}

}  // namespace
}  // namespace fbpage::platform
