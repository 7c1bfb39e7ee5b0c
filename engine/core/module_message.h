// Module messages, the module ids and the engine's result codes.
#pragma once

#include <cstdint>

// Stays inside the process, so both parameters are pointer-wide.
struct ModuleMessage {
  uint32_t target = 0;  // module id; 0 = a core command
  uint32_t message = 0;
  uintptr_t wparam = 0;
  uintptr_t lparam = 0;
};

enum : uint32_t {
  ORVALIS_MODULE_CORE = 0,
  ORVALIS_MODULE_RESOURCE = 1001,
  ORVALIS_MODULE_OBJECT = 1002,
  ORVALIS_MODULE_PAINT = 1003,
  ORVALIS_MODULE_MUSIC = 1004,
  ORVALIS_MODULE_INPUT = 1005,
  ORVALIS_MODULE_ERROR_SINK = 1010,
};

constexpr int ORVALIS_RETURN_SUCCESS = 10000;
constexpr int ORVALIS_RETURN_MODULE_CRASH = -99999;
constexpr int ORVALIS_RETURN_MODULE_NOT_FOUND = -99998;
constexpr int ORVALIS_RETURN_MODULE_INITIAL_FAILD = -99997;

// Messages the core sends or handles.  Reports to the error sink that are
// *sent* carry the address of a module id; core commands carry the id itself.
enum : uint32_t {
  ORVALIS_MSG_ERROR_REPORT = 1002,
  ORVALIS_MSG_MODULE_DUPLICATE = 1003,
  ORVALIS_MSG_MODULE_INIT_FAILED = 1004,
  ORVALIS_MSG_QUEUE_OVERFLOW = 1005,
  ORVALIS_MSG_ACTIVATE_MODULE = 1008,
  ORVALIS_MSG_DEACTIVATE_MODULE = 1009,
  ORVALIS_MSG_LOAD_MODULE = 1010,
  ORVALIS_MSG_UNLOAD_MODULE = 1011,
};
