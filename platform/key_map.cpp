/*
 * Turns a keyboard usage number into a KeyCode, then packs that KeyCode into a message's flags
 * word. Contiguous usage ranges are computed by offset or indexed into small tables, and the
 * remaining keys are found by a linear search. The scan code comes from the physical position
 * alone, while the typed symbol may afterwards replace the virtual key. The tables are constant
 * and no state is kept between calls, so the caller supplies Num Lock, Alt and the previous key
 * state each time.
 */
#include "platform/key_map.h"

namespace plat {
namespace {

struct Entry {
  uint16_t usage;
  uint32_t vk;
  uint32_t scan;
  // Tells apart keys that share a scan code: 0x1C is the main Enter without it and the keypad
  // Enter with it, and 0x45 is Pause without it and Num Lock with it.
  bool extended;
};

// Set-1 make codes of the letters A to Z, by position.
constexpr uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Keys outside the letters, digits, function keys and keypad digits.
constexpr Entry kKeys[] = {
    {usage::enter, vk::enter, 0x1C, false},
    {usage::escape, vk::escape, 0x01, false},
    {usage::backspace, vk::back, 0x0E, false},
    {usage::tab, vk::tab, 0x0F, false},
    {usage::space, vk::space, 0x39, false},
    {usage::minus, 0xBD, 0x0C, false},
    {usage::equals, 0xBB, 0x0D, false},
    {usage::left_bracket, 0xDB, 0x1A, false},
    {usage::right_bracket, 0xDD, 0x1B, false},
    {usage::backslash, 0xDC, 0x2B, false},
    {usage::semicolon, 0xBA, 0x27, false},
    {usage::apostrophe, 0xDE, 0x28, false},
    {usage::grave, 0xC0, 0x29, false},
    {usage::comma, 0xBC, 0x33, false},
    {usage::period, 0xBE, 0x34, false},
    {usage::slash, 0xBF, 0x35, false},
    {usage::caps_lock, vk::capital, 0x3A, false},
    {usage::print_screen, vk::snapshot, 0x37, true},
    {usage::scroll_lock, vk::scroll, 0x46, false},
    {usage::pause, vk::pause, 0x45, false},
    {usage::insert, vk::insert, 0x52, true},
    {usage::home, vk::home, 0x47, true},
    {usage::page_up, vk::prior, 0x49, true},
    {usage::del, vk::del, 0x53, true},
    {usage::end, vk::end, 0x4F, true},
    {usage::page_down, vk::next, 0x51, true},
    {usage::right, vk::right, 0x4D, true},
    {usage::left, vk::left, 0x4B, true},
    {usage::down, vk::down, 0x50, true},
    {usage::up, vk::up, 0x48, true},
    {usage::num_lock, vk::numlock, 0x45, true},
    {usage::kp_divide, vk::divide, 0x35, true},
    {usage::kp_multiply, vk::multiply, 0x37, false},
    {usage::kp_minus, vk::subtract, 0x4A, false},
    {usage::kp_plus, vk::add, 0x4E, false},
    {usage::kp_enter, vk::enter, 0x1C, true},
    {usage::application, vk::apps, 0x5D, true},
    {usage::left_ctrl, vk::control, 0x1D, false},
    {usage::left_shift, vk::shift, 0x2A, false},
    {usage::left_alt, vk::menu, 0x38, false},
    {usage::left_gui, vk::lwin, 0x5B, true},
    {usage::right_ctrl, vk::control, 0x1D, true},
    {usage::right_shift, vk::shift, 0x36, false},
    {usage::right_alt, vk::menu, 0x38, true},
    {usage::right_gui, vk::rwin, 0x5C, true},
};

// The keypad's digit keys 1-9, 0 and its period: scan code, the key with
// Num Lock off, and the key with it on.
struct PadKey {
  uint32_t scan;
  uint32_t off_vk;
  uint32_t on_vk;
};
// Indexed by usage minus kp_1, so the rows must stay in usage order: 0 comes after 9 at index 9,
// and the period is last at index 10.
constexpr PadKey kPad[11] = {
    {0x4F, vk::end, vk::numpad0 + 1},  {0x50, vk::down, vk::numpad0 + 2},
    {0x51, vk::next, vk::numpad0 + 3}, {0x4B, vk::left, vk::numpad0 + 4},
    {0x4C, vk::clear, vk::numpad0 + 5}, {0x4D, vk::right, vk::numpad0 + 6},
    {0x47, vk::home, vk::numpad0 + 7}, {0x48, vk::up, vk::numpad0 + 8},
    {0x49, vk::prior, vk::numpad0 + 9}, {0x52, vk::insert, vk::numpad0},
    {0x53, vk::del, vk::decimal},
};

// Both Shift keys map to the same vk, as do both Ctrl and both Alt keys, so the side is recovered
// from the usage. Other keys give 0.
uint32_t SideVk(uint16_t u) {
  switch (u) {
    case usage::left_shift: return vk::lshift;
    case usage::right_shift: return vk::rshift;
    case usage::left_ctrl: return vk::lcontrol;
    case usage::right_ctrl: return vk::rcontrol;
    case usage::left_alt: return vk::lmenu;
    case usage::right_alt: return vk::rmenu;
    default: return 0;
  }
}

}  // namespace

KeyCode map_key(uint16_t u, uint32_t symbol, bool num_lock) {
  KeyCode key;
  if (u >= usage::a && u <= usage::z) {
    key.scan_code = kLetterScan[u - usage::a];
    key.vk = 'A' + (u - usage::a);
  } else if (u >= usage::digit1 && u <= usage::digit0) {
    key.scan_code = 0x02 + (u - usage::digit1);
    // The digit usages run 1 to 9 and then 0, so 0 needs its own case: usage 39 gives scan code
    // 0x02 + 9 = 0x0B, but '1' + 9 would be ':' rather than '0'.
    key.vk = u == usage::digit0 ? '0' : '1' + (u - usage::digit1);
  } else if (u >= usage::f1 && u <= usage::f12) {
    // The scan codes are not contiguous: F1 to F10 run from 0x3B to 0x44, then F11 and F12 are
    // 0x57 and 0x58.
    key.scan_code = u <= usage::f10 ? 0x3B + (u - usage::f1) : 0x57 + (u - usage::f11);
    key.vk = vk::f1 + (u - usage::f1);
  } else if (u >= usage::kp_1 && u <= usage::kp_period) {
    const PadKey& pad = kPad[u - usage::kp_1];
    key.scan_code = pad.scan;
    // Num Lock changes only the virtual key: usage 89 keeps scan code 0x4F and gives numpad0 + 1
    // or end.
    key.vk = num_lock ? pad.on_vk : pad.off_vk;
  } else {
    // A usage found in no range or row leaves the KeyCode at its zero defaults, though a letter or
    // digit symbol can still set vk below.
    for (const Entry& e : kKeys) {
      if (e.usage == u) {
        key.vk = e.vk;
        key.scan_code = e.scan;
        key.extended = e.extended;
        key.side_vk = SideVk(u);
        break;
      }
    }
  }
  // The user's layout decides letters and digits (an AZERTY 'A' key sits
  // where a QWERTY 'Q' does).
  if (symbol >= 'a' && symbol <= 'z') key.vk = symbol - 'a' + 'A';
  else if (symbol >= 'A' && symbol <= 'Z') key.vk = symbol;
  else if (symbol >= '0' && symbol <= '9' && !(u >= usage::kp_1 && u <= usage::kp_period))
    key.vk = symbol;
  return key;
}

// For example, releasing right Ctrl (scan code 0x1D, extended) that was down, without Alt, gives
// 0xC11D0001.
uint32_t key_flags(const KeyCode& key, bool released, bool previously_down, bool alt_held) {
  uint32_t flags = 1;  // one stroke a message
  // The mask keeps a larger scan code from spilling into the flag bits from 24 up.
  flags |= (key.scan_code & 0xFF) << 16;
  if (key.extended) flags |= 1u << 24;
  if (alt_held) flags |= 1u << 29;
  if (previously_down) flags |= 1u << 30;
  if (released) flags |= 1u << 31;
  return flags;
}

}  // namespace plat
