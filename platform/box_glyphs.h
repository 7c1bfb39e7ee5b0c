// Whether the tests' box glyphs stand in for the real ones
// (plat::use_box_glyphs_for_test, glyph_source.h): a test that reads a
// picture drawn beforehand picks the one drawn in the same glyphs.
#pragma once

namespace plat {

bool box_glyphs_for_test();

}  // namespace plat
