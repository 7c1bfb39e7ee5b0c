// The paint module's image services: each answers through the image cache.
#include "engine/render/gdi_paint_module.h"
#include "engine/render/paint_module.h"

// A null name still reaches the cache, as an empty string, so the cache decides what goes into the
// result; the other services by name stop at a null.
ImageFrameRecord* CPaintModule::LoadImage(ImageFrameRecord* out, const char* name, int32_t frame) {
  return images_.LoadImage(out, name ? name : "", frame);
}

ImageRecord* CPaintModule::FindImage(const char* resource_name) {
  return resource_name ? images_.FindImage(resource_name) : nullptr;
}

// Null text answers 0 without touching the cache.
int CPaintModule::PreloadImage(const char* text) { return text ? images_.PreloadImage(text) : 0; }

void CPaintModule::AddImage(const ImageFrameRecord* frame, const char* name) {
  if (name) images_.AddImage(frame, name);
}

void CPaintModule::UnloadImage(const char* name) {
  if (name) images_.UnloadImage(name);
}

uint32_t CPaintModule::RevalidateImage(CImageHolder* holder) {
  return uint32_t(images_.RevalidateImage(holder));
}

void CPaintModule::CacheImage(const NameKey& key, ImageRecord* record) {
  images_.CacheImage(key, record);
}

int CPaintModule::DecodeImage(const uint8_t* data, uint32_t size, uint32_t extension_hash,
                              ImageRecord* out) {
  return images_.DecodeImage(data, size, extension_hash, out);
}

uint32_t CPaintModule::DecodePps(const uint8_t* data, uint32_t size, ImageRecord* out) {
  return images_.DecodePps(data, size, out);
}

void CPaintModule::CopyImage(const ImageRecord* source, ImageRecord* target) {
  images_.CopyImage(source, target);
}

// Must leave the record structure itself allocated: the handler of ORVALIS_MSG_FREE_IMAGE deletes
// it right after this call.
void CPaintModule::FreeImage(ImageRecord* record) { images_.FreeImage(record); }

// Goes to the same cache object as the services by name, so both work on one set of pictures.
int CGdiPaintModule::LoadImageByKey(const NameKey& key) { return images_.LoadImageByKey(key); }
