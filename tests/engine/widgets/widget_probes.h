// Objects the widget tests watch with: an owner that logs the events it
// receives, into a log it may share with a control that logs its own steps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/game_object.h"

namespace test {

struct Received {
  uint32_t id;
  uintptr_t p1, p2;
};

class EventOwner : public CGameObject {
 public:
  uint32_t OnEvent(EngineEvent* event) override {
    received.push_back({event->id, event->p1, event->p2});
    if (log) log->push_back("event " + std::to_string(event->id));
    return 1;
  }
  size_t Count(uint32_t id) const {
    size_t n = 0;
    for (const Received& r : received) n += r.id == id;
    return n;
  }
  std::vector<Received> received;
  std::vector<std::string>* log = nullptr;
};

}  // namespace test
