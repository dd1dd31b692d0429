// The BBS changing a file base while runs read it: one file removed and
// added back, step by step as the BBS's own code does it, from a process of
// its own that makes one change at a moment of its choosing while a run reads.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace fbpage::testing {

// One file of a current-format area (DIR/CODE.shd, .sid) removed and added
// back the way the BBS's library does it. Removing takes the lock on the
// base header, marks the file's header deleted and lets the lock go; then
// it rewrites the whole .sid without the file's record, cuts it to its new
// length and writes the new file count. Adding holds the lock throughout:
// the header made live again, its record appended to .sid, the counts.
class SmbFileToggle {
 public:
  // The file whose record is .sid record `record` of the base as it is now.
  SmbFileToggle(const std::string& basePath, std::size_t record);
  void Remove();
  void Add();
  // Removes the file when it is there, else adds it.
  void Toggle() { present_ ? Remove() : Add(); }
  bool present() const { return present_; }

 private:
  std::string shd_, sid_;
  std::string record_;  // the file's 128-byte index record
  std::size_t at_;      // where it stands in .sid while present
  std::uint32_t headerOffset_;
  bool present_ = true;
};

// One file of a legacy area (DIR/CODE.ixb, .dat) removed and added back the
// way the BBS does it, with no lock. Removing rewrites the .ixb from empty
// without the file's record, one record a write, then marks its .dat record
// free (an ETX on its first byte). Adding writes the .dat record back into
// its slot, then rewrites the .ixb from empty with the record in its place.
class LegacyFileToggle {
 public:
  // The file of .ixb record `record` of the area as it is now.
  LegacyFileToggle(const std::string& basePath, std::size_t record);
  void Remove();
  void Add();
  void Toggle() { present_ ? Remove() : Add(); }
  bool present() const { return present_; }

 private:
  std::string ixb_, dat_;
  std::string others_;     // the other index records, in order
  std::string record_;     // the file's 22-byte index record
  std::string dataRecord_; // its 118-byte data record
  std::size_t at_;         // its place among the index records
  std::uint32_t dataOffset_;
  bool present_ = true;
};

// A child process that makes one change each time it is let go: after a
// wait drawn evenly from [0, spread), so that the change falls anywhere in
// a run started at the same moment. It runs ahead of other work where the
// host lets it. Everything the test must see of the
// base is the child's doing; the parent only lets it go and waits for it.
class ChangeRacer {
 public:
  ChangeRacer(std::function<void()> change, std::chrono::microseconds spread);
  ~ChangeRacer();
  ChangeRacer(const ChangeRacer&) = delete;
  ChangeRacer& operator=(const ChangeRacer&) = delete;
  // Lets the child make its next change.
  void Go();
  // Waits until that change is complete.
  void AwaitDone();

 private:
  pid_t child_ = -1;
  int go_ = -1;    // written here, read by the child
  int done_ = -1;  // written by the child, read here
};

}  // namespace fbpage::testing
