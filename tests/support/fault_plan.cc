#include "fault_plan.h"

#include <charconv>
#include <map>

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
std::map<int, std::string> openNames;  // descriptor -> the name it was opened by

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool ParseNumber(std::string_view text, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

int FaultFor(Operation operation, int fd, std::string_view name) {
  std::string_view file = name;
  if (fd >= 0) {
    const auto found = openNames.find(fd);
    file = found == openNames.end() ? std::string_view() : std::string_view(found->second);
  }
  for (Planned& planned : plan) {
    if (planned.fault.operation == operation && EndsWith(file, planned.fault.nameSuffix) &&
        ++planned.seen == planned.fault.occurrence) {
      return planned.fault.osErrno;
    }
  }
  return 0;
}

void NoteOpenedName(int fd, std::string_view name) { openNames[fd] = std::string(name); }

}  // namespace

bool ParseFault(std::string_view text, PlannedFault& fault) {
  std::vector<std::string_view> parts;
  for (std::size_t colon; (colon = text.find(':')) != std::string_view::npos; text.remove_prefix(colon + 1)) {
    parts.push_back(text.substr(0, colon));
  }
  parts.push_back(text);
  if (parts.size() != 4) return false;
  bool known = false;
  for (const Named& named : kOperations) {
    if (named.name == parts[0]) {
      fault.operation = named.operation;
      known = true;
    }
  }
  fault.nameSuffix = std::string(parts[1]);
  return known && ParseNumber(parts[2], fault.occurrence) && ParseNumber(parts[3], fault.osErrno) &&
         fault.occurrence > 0 && fault.osErrno > 0;
}

void SetFaultPlan(std::vector<PlannedFault> faults) {
  plan.clear();
  for (PlannedFault& fault : faults) plan.push_back({std::move(fault), 0});
  platform::faultHooks = {FaultFor, NoteOpenedName};
}

}  // namespace fbpage::testing
