// Internal to the platform layer: what shutdown() puts back, module by module.
#pragma once

namespace plat::detail {

void reset_message_boxes();
void reset_cursors();
void reset_loop();  // forgets injected window-system events
void reset_glyphs();  // the real glyph source again

}  // namespace plat::detail
