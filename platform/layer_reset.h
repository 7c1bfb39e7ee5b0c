// Internal to the platform layer: what shutdown() puts back, module by module.
#pragma once

#include <cstdint>

namespace plat::detail {

void reset_message_boxes();
void reset_file_chooser();  // scripted answers forgotten
void reset_cursors();
void reset_loop();  // forgets injected window-system events and the thread's quit code
// The calling thread's posted messages dropped (their droppers run): a
// quit or a post to a window that is gone does not reach the next start.
void reset_posted_messages();
void reset_glyphs();  // the real glyph source again
void reset_system_info();  // the headless adapter list empty again, real UUIDs again
void reset_processes();  // headless starts journalled again
// [tests] Children are started as if no pidfd could watch them (the
// reaper looks for their ends in turns).
void set_no_pidfd(bool none);
void reset_command_arguments();  // read from the process again

// Headless UUIDs come from their own generator with this seed (not the
// program's, whose sequence tests rely on).
void seed_headless_uuids(uint64_t seed);

}  // namespace plat::detail
