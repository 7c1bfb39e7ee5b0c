// The skin the message-box tests draw with: the two box templates (frame 0 a
// border round a transparent hole and a taller title band, frame 1 the
// centre's colour), the buttons in four frames, a face of two frames, the
// face's backing and the sounds, in the harness's plain colours.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "tests/support/image_writers.h"
#include "tests/support/pack_writer.h"
#include "tests/support/panel_harness.h"

namespace test {

constexpr int kMsgTemplateSide = 40;
constexpr int kMsgBorder = 3;  // left, right and bottom
constexpr int kMsgTitleBand = 22;
constexpr int kMsgButtonW = 56, kMsgButtonH = 24;
constexpr int kMsgCloseSide = 16;
constexpr int kMsgFaceSide = 48;
constexpr int kMsgFaceBackSide = 52;

// A template picture: frame 0 `border` round a transparent hole, frame 1
// filled with `centre` (COLORREF values).
inline std::vector<uint8_t> MsgTemplatePack(const std::string& name, uint32_t border,
                                            uint32_t centre) {
  auto rgb = [](uint32_t c) {
    return plat::Rgb{uint8_t(c & 0xFF), uint8_t(c >> 8 & 0xFF), uint8_t(c >> 16 & 0xFF)};
  };
  const int side = kMsgTemplateSide;
  std::vector<plat::Rgb> palette = {plat::Rgb{}, rgb(border), rgb(centre), plat::Rgb{}};
  GifFrame ring;
  ring.picture.width = ring.picture.height = uint32_t(side);
  ring.transparent = 0;
  ring.disposal = 2;
  ring.delay = 10;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const bool hole = x >= kMsgBorder && x < side - kMsgBorder && y >= kMsgTitleBand &&
                        y < side - kMsgBorder;
      ring.picture.indexes.push_back(hole ? 0 : 1);
    }
  GifFrame fill;
  fill.picture.width = fill.picture.height = uint32_t(side);
  fill.picture.indexes.assign(size_t(side) * side, 2);
  fill.delay = 10;
  const Bytes gif = write_gif(uint32_t(side), uint32_t(side), palette, {ring, fill});
  return PackWriter().add(name + ".imge", ".gif", std::string(gif.begin(), gif.end())).build();
}

// Adds the whole skin to the harness; the packs live in `keep`.
template <class Scene>
void AddMsgBoxSkin(Scene& scene, std::list<std::vector<uint8_t>>& keep) {
  keep.push_back(MsgTemplatePack("系统信息框模板", 0x806040, 0xF0E8E0));
  keep.push_back(MsgTemplatePack("系统通知框模板", 0x408060, 0xE0F0E8));
  for (const std::vector<uint8_t>& pack : keep)
    scene.root()->LoadPackMemory(pack.data(), uint32_t(pack.size()));
  scene.AddSkin({{"系统信息框_确定", kMsgButtonW, kMsgButtonH, 4},
                 {"系统信息框_取消", kMsgButtonW, kMsgButtonH, 4},
                 {"系统信息框_关闭", kMsgCloseSide, kMsgCloseSide, 4},
                 {"同意", kMsgButtonW, kMsgButtonH, 4},
                 {"拒绝", kMsgButtonW, kMsgButtonH, 4},
                 {"wzf疑问", kMsgFaceSide, kMsgFaceSide, 2},
                 {"系统通知框_头像背景", kMsgFaceBackSide, kMsgFaceBackSide, 1}},
                {"SndTouchButton", "SndHitButton", "Snd_msg"});
}

}  // namespace test
