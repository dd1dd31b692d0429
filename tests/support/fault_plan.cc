/*
 * Turns the fault, pause and shrink texts into plans, and decides before each file operation
 * whether one of them is due. SetFaultPlan fills the two lists and hooks FaultFor and
 * NoteOpenedName into the platform layer. From then on NoteOpenedName records the name behind each
 * descriptor, and FaultFor matches names and counts occurrences. The hooks share the lists,
 * counters and names under planMutex, but SetFaultPlan fills the lists without it, so it has to
 * run before other threads touch files.
 */
#include "fault_plan.h"

#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/fault_seam.h"

namespace fbpage::testing {
namespace {

using platform::Operation;

struct Named {
  std::string_view name;
  Operation operation;
};
constexpr Named kOperations[] = {
    {"open", Operation::kOpen},   {"create", Operation::kCreate},   {"read", Operation::kRead},
    {"position", Operation::kPosition}, {"write", Operation::kWrite}, {"close", Operation::kClose},
    {"publish", Operation::kPublish},
};

struct Planned {
  PlannedFault fault;
  int seen = 0;
};
std::vector<Planned> plan;
struct Shrinking {
  PlannedShrink shrink;
  int seen = 0;
};
std::vector<Shrinking> shrinks;
std::map<int, std::string> openNames;  // descriptor -> the name it was opened by
// A run reads its inputs on one thread and writes its pages on another.
std::mutex planMutex;

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The whole text must be one number that fits an int: "5x", "+5", an empty text and an overflow
// all give false.
bool ParseNumber(std::string_view text, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// Returns the errno to fail with, or 0 to let the operation go on. A descriptor of 0 or more is
// looked up among the opened names; otherwise `name` itself is matched.
int FaultFor(Operation operation, int fd, std::string_view name) {
  const std::lock_guard lock(planMutex);
  std::string_view file = name;
  if (fd >= 0) {
    const auto found = openNames.find(fd);
    // An unknown descriptor gets an empty name, which only an empty suffix matches.
    file = found == openNames.end() ? std::string_view() : std::string_view(found->second);
  }
  if (operation == Operation::kRead) {
    for (Shrinking& shrinking : shrinks) {
      // The counter moves only after the suffix has matched, and equality lets each entry fire
      // once. Shrinks come before the faults, so a pause at the same read already finds the file
      // cut.
      if (EndsWith(file, shrinking.shrink.nameSuffix) && ++shrinking.seen == shrinking.shrink.occurrence &&
          ::truncate(std::string(file).c_str(), shrinking.shrink.size) != 0) {
        std::abort();  // a shrink that cannot be made is no test
      }
    }
  }
  for (Planned& planned : plan) {
    if (planned.fault.operation == operation && EndsWith(file, planned.fault.nameSuffix) &&
        ++planned.seen == planned.fault.occurrence) {
      // A pause does not return: after SIGCONT the loop goes on, and a later entry may still
      // supply an errno.
      if (planned.fault.osErrno != kPauseHere) return planned.fault.osErrno;
      ::raise(SIGSTOP);
    }
  }
  return 0;
}

void NoteOpenedName(int fd, std::string_view name) {
  const std::lock_guard lock(planMutex);
  // Assignment, not insertion: a descriptor number used again after a close must take the new
  // file's name.
  openNames[fd] = std::string(name);
}

// Splits at every colon and keeps empty parts, so n colons give n + 1 parts and a name suffix
// cannot contain a colon. The views point into `text`.
std::vector<std::string_view> Parts(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t colon; (colon = text.find(':')) != std::string_view::npos; text.remove_prefix(colon + 1)) {
    parts.push_back(text.substr(0, colon));
  }
  parts.push_back(text);
  return parts;
}

}  // namespace

// As in the other parsers, the result may be partly filled when this returns false, so use it only
// after true.
bool ParseShrink(std::string_view text, PlannedShrink& shrink) {
  const std::vector<std::string_view> parts = Parts(text);
  if (parts.size() != 3) return false;
  shrink.nameSuffix = std::string(parts[0]);
  int size = -1;
  const bool ok = ParseNumber(parts[1], shrink.occurrence) && ParseNumber(parts[2], size);
  shrink.size = size;
  return ok && shrink.occurrence > 0 && size >= 0;
}

bool ParseOperation(std::string_view text, Operation& operation) {
  for (const Named& named : kOperations) {
    if (named.name == text) {
      operation = named.operation;
      return true;
    }
  }
  return false;
}

bool ParseFault(std::string_view text, PlannedFault& fault) {
  const std::vector<std::string_view> parts = Parts(text);
  if (parts.size() != 4) return false;
  fault.nameSuffix = std::string(parts[1]);
  // Requiring a positive errno also keeps "-1" from passing as kPauseHere.
  return ParseOperation(parts[0], fault.operation) && ParseNumber(parts[2], fault.occurrence) &&
         ParseNumber(parts[3], fault.osErrno) && fault.occurrence > 0 && fault.osErrno > 0;
}

bool ParsePause(std::string_view text, PlannedFault& pause) {
  const std::vector<std::string_view> parts = Parts(text);
  if (parts.size() != 3) return false;
  pause.nameSuffix = std::string(parts[1]);
  pause.osErrno = kPauseHere;
  return ParseOperation(parts[0], pause.operation) && ParseNumber(parts[2], pause.occurrence) && pause.occurrence > 0;
}

void SetFaultPlan(std::vector<PlannedFault> faults, std::vector<PlannedShrink> shrinkPlan) {
  plan.clear();
  for (PlannedFault& fault : faults) plan.push_back({std::move(fault), 0});
  shrinks.clear();
  for (PlannedShrink& shrink : shrinkPlan) shrinks.push_back({std::move(shrink), 0});
  platform::faultHooks = {FaultFor, NoteOpenedName};
}

}  // namespace fbpage::testing
