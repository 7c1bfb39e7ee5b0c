// An owner that keeps what the position notices of scroll and progress bars
// point at: their records live only during the call.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene/game_object.h"

namespace test {

struct Notice {
  uint32_t id;
  uintptr_t p1;
  double values[3];  // what p1 pointed at: three doubles, or one
};

class NoticeOwner : public CGameObject {
 public:
  // Events whose p1 points at three doubles, and at one.
  NoticeOwner(uint32_t triple_id, uint32_t single_id) : triple_(triple_id), single_(single_id) {}

  uint32_t OnEvent(EngineEvent* event) override {
    Notice notice{event->id, event->p1, {0, 0, 0}};
    const auto* values = reinterpret_cast<const double*>(event->p1);
    if (values && event->id == triple_)
      for (int i = 0; i < 3; ++i) notice.values[i] = values[i];
    else if (values && event->id == single_)
      notice.values[0] = values[0];
    notices.push_back(notice);
    return 1;
  }
  std::vector<Notice> Of(uint32_t id) const {
    std::vector<Notice> out;
    for (const Notice& n : notices)
      if (n.id == id) out.push_back(n);
    return out;
  }
  std::vector<Notice> notices;

 private:
  uint32_t triple_, single_;
};

}  // namespace test
