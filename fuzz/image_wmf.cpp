// WMF pictures in, checked decoded frames out; bad input is refused whole.
#include "fuzz/image_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzImage(data, size, plat::ImageFormat::wmf);
  return 0;
}
