#include "pages/newest.h"

#include <algorithm>

namespace fbpage {

bool Newer(const NewEntry& a, const NewEntry& b) {
  if (a.uploadTime != b.uploadTime) return a.uploadTime > b.uploadTime;
  return a.arrival < b.arrival;
}

NewestUploads StartNewest(std::size_t most, std::uint32_t since) {
  NewestUploads newest;
  newest.most = most;
  newest.since = since;
  newest.heap.reserve(most);
  return newest;
}

void OfferNewest(NewestUploads& newest, std::size_t area, const PageEntry& entry) {
  const std::uint64_t arrival = newest.offered++;
  if (entry.uploadTime == 0 || entry.uploadTime < newest.since || newest.most == 0) return;
  // With Newer as the heap's order, its top is the oldest held: the one a
  // newer file replaces. The texts are copied only for a file that is kept.
  if (newest.heap.size() == newest.most) {
    const NewEntry& oldest = newest.heap.front();
    if (entry.uploadTime <= oldest.uploadTime) return;  // a later arrival loses a tie
    std::pop_heap(newest.heap.begin(), newest.heap.end(), Newer);
    // Each entry of an earlier area is replaced at most once until the
    // area ends, so at most `most` are kept for TakeBackArea.
    if (newest.heap.back().arrival < newest.areaStart) newest.replaced.push_back(std::move(newest.heap.back()));
    newest.heap.pop_back();
  }
  NewEntry kept{entry.uploadTime, arrival, area, std::string(entry.fileName.view()), std::string(entry.sizeText.view()),
                std::string(entry.description.view())};
  if (kept.description.empty()) {
    ExtendedLines lines = entry.extended;
    std::string_view line;
    while (kept.description.empty() && TakeLine(lines, line)) kept.description = line;
  }
  newest.heap.push_back(std::move(kept));
  std::push_heap(newest.heap.begin(), newest.heap.end(), Newer);
}

void MarkArea(NewestUploads& newest) {
  newest.areaStart = newest.offered;
  newest.replaced.clear();
}

void TakeBackArea(NewestUploads& newest) {
  std::erase_if(newest.heap, [&newest](const NewEntry& entry) { return entry.arrival >= newest.areaStart; });
  for (NewEntry& entry : newest.replaced) newest.heap.push_back(std::move(entry));
  newest.replaced.clear();
  std::make_heap(newest.heap.begin(), newest.heap.end(), Newer);
  newest.offered = newest.areaStart;
}

std::vector<NewEntry> TakeNewestFirst(NewestUploads& newest) {
  std::sort_heap(newest.heap.begin(), newest.heap.end(), Newer);
  return std::move(newest.heap);
}

}  // namespace fbpage
