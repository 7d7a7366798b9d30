// SPDX-License-Identifier: GPL-3.0-or-later
// libdeflate's raw deflate: a member is compressed whole, at Finish, which
// is what makes it both quick and small; one longer than kWholeMember goes
// to the engine given for larger members.
#include <libdeflate.h>

#include <algorithm>
#include <new>
#include <string>

#include "gzip/engines.h"

namespace vantrel::gz_engine {

namespace {

struct CompressorFree {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

class LibdeflateDeflater final : public Deflater {
 public:
  LibdeflateDeflater(int level, std::unique_ptr<Deflater> larger, size_t whole)
      : level_(level), whole_(whole), larger_(std::move(larger)) {}
  unsigned Write(const unsigned char* in, unsigned len, std::FILE* out, int& err) override {
    if (handed_) return larger_->Write(in, len, out, err);
    if (held_.size() + len > whole_ && larger_) {
      // Too long to hold: the bytes so far, then the rest, to the other engine.
      handed_ = true;
      const unsigned char* so_far = reinterpret_cast<const unsigned char*>(held_.data());
      for (size_t at = 0; at < held_.size();) {
        const unsigned part = unsigned(std::min<size_t>(held_.size() - at, 1u << 30));
        if (larger_->Write(so_far + at, part, out, err) != part) return 0;
        at += part;
      }
      std::string().swap(held_);
      return larger_->Write(in, len, out, err);
    }
    try {
      held_.append(reinterpret_cast<const char*>(in), len);
    } catch (const std::bad_alloc&) {
      err = Z_MEM_ERROR;
      return 0;
    }
    return len;
  }
  int Finish(std::FILE* out) override {
    if (handed_) return larger_->Finish(out);
    std::unique_ptr<libdeflate_compressor, CompressorFree> c(libdeflate_alloc_compressor(level_));
    if (!c) return Z_MEM_ERROR;
    const size_t bound = libdeflate_deflate_compress_bound(c.get(), held_.size());
    std::unique_ptr<unsigned char[]> packed(new (std::nothrow) unsigned char[bound]);
    if (!packed) return Z_MEM_ERROR;
    const size_t n = libdeflate_deflate_compress(c.get(), held_.data(), held_.size(), packed.get(), bound);
    if (n == 0) return Z_STREAM_ERROR;  // the bound always fits; never here
    if (std::fwrite(packed.get(), 1, n, out) != n) return Z_ERRNO;
    return Z_OK;
  }
  uint64_t TotalIn() const override { return handed_ ? larger_->TotalIn() : held_.size(); }

 private:
  int level_;
  size_t whole_;
  std::unique_ptr<Deflater> larger_;
  std::string held_;
  bool handed_ = false;
};

}  // namespace

std::unique_ptr<Deflater> MakeLibdeflateDeflater(int level, std::unique_ptr<Deflater> larger, size_t whole) {
  return std::unique_ptr<Deflater>(new (std::nothrow) LibdeflateDeflater(level, std::move(larger), whole));
}

}  // namespace vantrel::gz_engine
