#include "platform/jpeg_writer.h"

#include <unistd.h>

#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "platform/file_system.h"
#include "platform/log.h"

namespace plat {
namespace {

constexpr int kMaxJpegSide = 65500;  // the format's own limit
constexpr size_t kOutputChunk = 64 * 1024;

// A write past the process's file-size limit must fail with EFBIG, never end
// the program.
void ignore_sigxfsz_once() {
  static const bool done = [] {
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  (void)done;
}

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = "compression failed";
};

// The library's default would print the message and call exit().
void jpeg_fail(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  cinfo->err->format_message(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void jpeg_output(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  cinfo->err->format_message(cinfo, text);
  log_line("write_jpeg: %s", text);
}

// Compressed bytes go to the file a chunk at a time; a short write stops the
// compressor through the error manager.
struct FileDestination {
  jpeg_destination_mgr mgr;
  fs::File* file = nullptr;
  JOCTET buffer[kOutputChunk];
};

FileDestination* destination_of(j_compress_ptr c) {
  return reinterpret_cast<FileDestination*>(c->dest);
}

void init_destination(j_compress_ptr c) {
  FileDestination* d = destination_of(c);
  d->mgr.next_output_byte = d->buffer;
  d->mgr.free_in_buffer = kOutputChunk;
}

boolean empty_output_buffer(j_compress_ptr c) {
  FileDestination* d = destination_of(c);
  // The library calls this with the whole buffer full, whatever
  // free_in_buffer says.
  if (d->file->write(d->buffer, kOutputChunk) != kOutputChunk) ERREXIT(c, JERR_FILE_WRITE);
  d->mgr.next_output_byte = d->buffer;
  d->mgr.free_in_buffer = kOutputChunk;
  return TRUE;
}

void term_destination(j_compress_ptr c) {
  FileDestination* d = destination_of(c);
  const size_t used = kOutputChunk - d->mgr.free_in_buffer;
  if (d->file->write(d->buffer, used) != used) ERREXIT(c, JERR_FILE_WRITE);
}

struct CompressGuard {
  jpeg_compress_struct cinfo{};  // zeroed: destroying one never created is harmless
  ~CompressGuard() { jpeg_destroy_compress(&cinfo); }
};

// Between setjmp and its end nothing with a destructor is made here, so a
// longjmp from the library skips nothing.
bool compress(CompressGuard& g, JpegError& err, FileDestination& dest, const RgbRows& rgb,
              int quality, std::vector<JSAMPROW>& rows) {
  if (setjmp(err.jump)) return false;
  j_compress_ptr c = &g.cinfo;
  jpeg_create_compress(c);
  dest.mgr.init_destination = init_destination;
  dest.mgr.empty_output_buffer = empty_output_buffer;
  dest.mgr.term_destination = term_destination;
  c->dest = &dest.mgr;
  c->image_width = JDIMENSION(rgb.width);
  c->image_height = JDIMENSION(rgb.height);
  c->input_components = 3;
  c->in_color_space = JCS_RGB;
  jpeg_set_defaults(c);
  jpeg_set_quality(c, quality, TRUE);
  jpeg_start_compress(c, TRUE);
  while (c->next_scanline < c->image_height)
    jpeg_write_scanlines(c, rows.data() + c->next_scanline, c->image_height - c->next_scanline);
  jpeg_finish_compress(c);
  return true;
}

}  // namespace

JpegWriteResult write_jpeg(std::string_view path, const RgbRows& rgb, int quality) {
  if (!rgb.bytes || rgb.width < 1 || rgb.height < 1 || rgb.width > kMaxJpegSide ||
      rgb.height > kMaxJpegSide) {
    log_line("write_jpeg: no picture to write (%dx%d)", rgb.width, rgb.height);
    return JpegWriteResult::refused;
  }
  ignore_sigxfsz_once();
  // The rows in the order the file wants them, the top row first.
  const size_t row_bytes = size_t(rgb.width) * 3;
  std::vector<JSAMPROW> rows(size_t(rgb.height));
  for (size_t y = 0; y < rows.size(); ++y) {
    const size_t from = rgb.bottom_up ? rows.size() - 1 - y : y;
    rows[y] = const_cast<JSAMPROW>(rgb.bytes + from * row_bytes);
  }

  const std::string temp = std::string(path) + "." + std::to_string(getpid()) + ".part";
  std::unique_ptr<fs::File> file = fs::open(temp, fs::OpenMode::write);
  if (!file) {
    log_line("write_jpeg: cannot create %s", std::string(path).c_str());
    return JpegWriteResult::cannot_open;
  }
  auto dest = std::make_unique<FileDestination>();
  dest->file = file.get();
  JpegError err;
  CompressGuard guard;
  guard.cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpeg_fail;
  err.mgr.output_message = jpeg_output;
  bool ok = compress(guard, err, *dest, rgb, quality, rows);
  if (!ok) log_line("write_jpeg: %s: %s", std::string(path).c_str(), err.message);
  if (!file->close() && ok) {
    log_line("write_jpeg: %s: closing failed", std::string(path).c_str());
    ok = false;
  }
  if (ok && !fs::rename_file(temp, path)) {
    log_line("write_jpeg: %s: the finished file cannot take its name", std::string(path).c_str());
    ok = false;
  }
  if (!ok) {
    fs::remove_file(temp);
    return JpegWriteResult::failed;
  }
  return JpegWriteResult::written;
}

}  // namespace plat
