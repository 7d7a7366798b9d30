// SPDX-License-Identifier: GPL-3.0-or-later
// zlib's raw deflate and inflate for the gzip framing.
#include <algorithm>
#include <new>

#include "gzip/engines.h"
#include "gzip/stream.h"

namespace vantrel::gz_engine {

namespace {

// Puts zlib's raw deflate and inflate behind the Inflater and Deflater interfaces. The factories
// hand out an object only once its Start has succeeded, so the other methods can count on an
// initialised z_stream. The inflater works straight on the caller's buffers, while the deflater
// gathers its output in a buffer of its own, which Write empties when full and Finish empties at
// the end.
class ZlibInflater final : public Inflater {
 public:
  bool Start() { return ready_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK; }  // raw: the gzip framing is ours
  ~ZlibInflater() override {
    if (ready_) inflateEnd(&z_);
  }
  int Step(z_stream& io) override {
    // zlib reads no byte past the end of the deflate data: the trailer
    // starts at next_in as it stands.
    z_.next_in = io.next_in;
    z_.avail_in = io.avail_in;
    z_.next_out = io.next_out;
    z_.avail_out = io.avail_out;
    const int ret = inflate(&z_, Z_NO_FLUSH);
    // The positions go back to the caller, who reads the trailer from next_in and measures the
    // output by next_out.
    io.next_in = z_.next_in;
    io.avail_in = z_.avail_in;
    io.next_out = z_.next_out;
    io.avail_out = z_.avail_out;
    io.msg = z_.msg;
    // Z_NEED_DICT is positive, so a test for negative statuses would miss it; as Z_DATA_ERROR it
    // ends the data.
    return ret == Z_NEED_DICT ? Z_DATA_ERROR : ret;
  }
  void Reset() override { inflateReset(&z_); }
  // Counts since the last Reset, modulo 2^32, just as the trailer's ISIZE does.
  uint32_t TotalOut() const override { return uint32_t(z_.total_out); }

 private:
  z_stream z_{};
  bool ready_ = false;
};

class ZlibDeflater final : public Deflater {
 public:
  bool Start(int level, int strategy) {
    buf_.reset(new (std::nothrow) unsigned char[kGzBufferSize]);
    // Raw deflate (window bits -15): no zlib wrapper, the gzip framing is ours.
    if (!buf_ || deflateInit2(&z_, level, Z_DEFLATED, -MAX_WBITS, 8, strategy) != Z_OK) return false;
    ready_ = true;
    z_.next_out = buf_.get();
    z_.avail_out = kGzBufferSize;
    return true;
  }
  ~ZlibDeflater() override {
    if (ready_) deflateEnd(&z_);
  }
  unsigned Write(const unsigned char* in, unsigned len, std::FILE* out, int& err) override {
    z_.next_in = const_cast<Bytef*>(in);
    z_.avail_in = len;
    while (z_.avail_in != 0) {
      // Emptied only when more room is needed, so up to a full buffer of output waits here between
      // calls for a later Write or Finish.
      if (z_.avail_out == 0) {
        if (std::fwrite(buf_.get(), 1, kGzBufferSize, out) != kGzBufferSize) {
          err = Z_ERRNO;
          break;
        }
        z_.next_out = buf_.get();
        z_.avail_out = kGzBufferSize;
      }
      err = deflate(&z_, Z_NO_FLUSH);
      if (err != Z_OK) break;
    }
    return len - z_.avail_in;
  }
  int Finish(std::FILE* out) override {
    int err = Z_OK;
    bool done = false;
    for (;;) {
      // Each pass writes out what is buffered before it deflates more, so the pass after done
      // writes the tail. With 100 bytes left by Write, the first pass writes them and deflate ends
      // with 40 more; the second writes those 40 and stops.
      const unsigned len = kGzBufferSize - z_.avail_out;
      if (len != 0) {
        if (std::fwrite(buf_.get(), 1, len, out) != len) return Z_ERRNO;
        z_.next_out = buf_.get();
        z_.avail_out = kGzBufferSize;
      }
      if (done) break;
      err = deflate(&z_, Z_FINISH);
      if (len == 0 && err == Z_BUF_ERROR) err = Z_OK;  // nothing left to do
      done = z_.avail_out != 0 || err == Z_STREAM_END;
      if (err != Z_OK && err != Z_STREAM_END) break;
    }
    return err == Z_STREAM_END ? Z_OK : err;
  }
  uint64_t TotalIn() const override { return z_.total_in; }

 private:
  z_stream z_{};
  std::unique_ptr<unsigned char[]> buf_;
  bool ready_ = false;
};

}  // namespace

std::unique_ptr<Inflater> MakeZlibInflater() {
  auto z = std::unique_ptr<ZlibInflater>(new (std::nothrow) ZlibInflater);
  if (!z || !z->Start()) return nullptr;
  return z;
}

std::unique_ptr<Deflater> MakeZlibDeflater(int level, int strategy) {
  auto z = std::unique_ptr<ZlibDeflater>(new (std::nothrow) ZlibDeflater);
  if (!z || !z->Start(level, strategy)) return nullptr;
  return z;
}

uLong ZlibCrc(uLong crc, const unsigned char* data, size_t n) {
  while (n > 0) {
    // crc32 takes a uInt length, so longer data goes in pieces of at most 1 GiB: 2.5 GiB makes
    // three calls.
    const uInt part = uInt(std::min<size_t>(n, 1u << 30));
    crc = crc32(crc, data, part);
    data += part;
    n -= part;
  }
  return crc;
}

}  // namespace vantrel::gz_engine
