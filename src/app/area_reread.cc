/*
 * Weighs a read's failure, whether its inputs changed and the rereads already made, and settles
 * whether to publish, report or read again.
 */
#include "app/area_reread.h"

#include <iterator>

namespace fbpage {

bool IsDamage(const Failure& failure) {
  return failure.place != platform::Place::kNone && failure.status.error == platform::kShortRead &&
         failure.status.osErrno == 0;
}

AfterRead NextStep(const Failure& failure, bool changed, std::size_t readsAgain) {
  if (failure.failed() && !IsDamage(failure)) return AfterRead::kReport;
  // With three waits, `readsAgain` 0 to 2 gets another read; 3 is the last, so damage is reported.
  if (changed && readsAgain < std::size(kRereadWaits)) return AfterRead::kReadAgain;
  return failure.failed() ? AfterRead::kReport : AfterRead::kPublish;
}

bool TornIndex(const LegacyIdentities& now, const LegacyIdentities* before) {
  if (now.index.size != 0 || now.data.size == 0) return false;
  return before == nullptr || before->index != now.index || before->data != now.data;
}

}  // namespace fbpage
