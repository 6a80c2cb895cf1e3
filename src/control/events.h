// The control's events: dispatch identifier, name and parameter names, in the event
// interface's order. Every parameter is passed by reference.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/variant.h"

namespace gp {

struct EventInfo {
  int32_t dispid;
  std::u16string name;
  std::vector<std::u16string> params;
  std::vector<VarType> paramTypes;
  std::u16string helpString;
};

const std::vector<EventInfo>& eventTable();
// nullptr for an unknown identifier.
const EventInfo* findEvent(int32_t dispid);

}  // namespace gp
