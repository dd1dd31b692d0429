// A shared (read) lock on a range of an open file, as the BBS's writers take
// an exclusive one on a base's first bytes while they change it. The lock
// belongs to the open file and ends when it is closed.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/file.h"

namespace fbpage::platform {

// How long a held lock is waited for before a base counts as busy.
inline constexpr std::chrono::milliseconds kLockRetryPeriod{10000};

// Takes a shared lock on bytes [start, start + length) of `file`, trying
// again every 50 ms while another holds a conflicting lock, for up to
// `retryFor`. A lock still held then gives error 5 (access denied).
IoStatus LockSharedRange(File file, std::uint64_t start, std::uint64_t length,
                         std::chrono::milliseconds retryFor = kLockRetryPeriod);

}  // namespace fbpage::platform
