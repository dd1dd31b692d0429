// Reading an area again when the BBS changed it under the read. The BBS
// writes its bases while runs read them: a legacy base has no lock at all,
// and a current one is rewritten in part after its writer has let the lock
// go. A read that races such a change may find a record cut short or a
// page of no state the base was ever in; read again a moment later, the
// base is whole again.
#pragma once

#include <chrono>
#include <cstddef>

#include "platform/failure.h"
#include "platform/file.h"

namespace fbpage {

using platform::Failure;

// The waits before each read again, growing: a base changing for longer
// than their sum (1.05 s) is read no more than four times in all.
inline constexpr std::chrono::milliseconds kRereadWaits[] = {std::chrono::milliseconds{50},
                                                             std::chrono::milliseconds{200},
                                                             std::chrono::milliseconds{800}};

// True for a failure that a change under the read can cause: bytes that
// make no sense, or a file that ends inside a record. A read error, a file
// that does not open, a page that cannot be written never come from one.
bool IsDamage(const Failure& failure);

enum class AfterRead {
  kPublish,    // the page holds the read
  kReport,     // the failure ends the run
  kReadAgain,  // the page is dropped and the area read again after a wait
};

// What follows a read of an area that ended in `failure` (none: every file
// read and the page written) and found its inputs `changed` since their
// open, after `readsAgain` reads again before it. A read that found its
// inputs as they were stands as it is; so does the last one allowed, whose
// page is published where it found no damage (a base that keeps changing
// still gets a page).
AfterRead NextStep(const Failure& failure, bool changed, std::size_t readsAgain);

// The identities of a legacy area's index and data files at their open.
struct LegacyIdentities {
  platform::FileIdentity index, data;
};

// True when a read of a legacy area found its index empty beside data
// records, and the read `before` it (none: it was the first) did not find
// the two files just so. The BBS rewrites the index from empty and frees a
// removed file's data record only after that; the index stays empty from
// its truncation to its first record, on a disk file system long enough for
// a whole read of an empty area, and no stamp moves in that read. Two reads
// a wait apart that agree show an area whose files are all removed.
bool TornIndex(const LegacyIdentities& now, const LegacyIdentities* before);

}  // namespace fbpage
