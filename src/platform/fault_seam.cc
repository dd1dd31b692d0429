/*
 * Defines the one hook table, its pointers null before any code runs.
 */
#include "platform/fault_seam.h"

namespace fbpage::platform {

FaultHooks faultHooks;

}  // namespace fbpage::platform
