// SPDX-License-Identifier: GPL-3.0-or-later
// ISA-L's raw inflate (every read) and deflate (the fast mode), and its
// CRC-32 with carry-less multiplication where the processor has it.
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <new>

#include "gzip/engines.h"
#include "gzip/stream.h"

namespace vantrel::gz_engine {

namespace {

class IsalInflater final : public Inflater {
 public:
  IsalInflater() { Reset(); }
  int Step(z_stream& io) override {
    st_.next_in = io.next_in;
    st_.avail_in = io.avail_in;
    st_.next_out = io.next_out;
    st_.avail_out = io.avail_out;
    const int ret = isal_inflate(&st_);
    const bool progress = st_.avail_in != io.avail_in || st_.avail_out != io.avail_out;
    io.next_in = st_.next_in;
    io.avail_in = st_.avail_in;
    io.next_out = st_.next_out;
    io.avail_out = st_.avail_out;
    switch (ret) {
      case ISAL_DECOMP_OK:
      case ISAL_END_INPUT:
      case ISAL_OUT_OVERFLOW: break;
      case ISAL_INVALID_BLOCK: io.msg = const_cast<char*>("invalid block"); return Z_DATA_ERROR;
      case ISAL_INVALID_SYMBOL: io.msg = const_cast<char*>("invalid code"); return Z_DATA_ERROR;
      case ISAL_INVALID_LOOKBACK: io.msg = const_cast<char*>("invalid distance too far back"); return Z_DATA_ERROR;
      default: io.msg = nullptr; return Z_DATA_ERROR;
    }
    if (st_.block_state == ISAL_BLOCK_FINISH) {
      // The bits after the last block: padding to a byte boundary, then
      // whole bytes that belong to the trailer. They are written back in
      // front of the input (which has kPushBack bytes of room before it).
      const int back = st_.read_in_length / 8;
      const uint64_t bytes = st_.read_in >> (st_.read_in_length % 8);
      io.next_in -= back;
      io.avail_in += unsigned(back);
      for (int i = 0; i < back; ++i) io.next_in[i] = static_cast<unsigned char>(bytes >> (8 * i));
      st_.read_in = 0;
      st_.read_in_length = 0;
      return Z_STREAM_END;
    }
    return progress ? Z_OK : Z_BUF_ERROR;
  }
  void Reset() override {
    isal_inflate_init(&st_);
    st_.crc_flag = ISAL_DEFLATE;  // raw deflate: the gzip framing is ours
  }
  uint32_t TotalOut() const override { return st_.total_out; }  // ISIZE is modulo 2^32

 private:
  inflate_state st_{};
};

class IsalDeflater final : public Deflater {
 public:
  bool Start(int level) {
    // Its levels 1..3 (1 when none is given or it is past 3), each with its buffer.
    const int isal_level = level >= 1 && level <= ISAL_DEF_MAX_LEVEL ? level : 1;
    const uint32_t work = isal_level == 1   ? ISAL_DEF_LVL1_DEFAULT
                          : isal_level == 2 ? ISAL_DEF_LVL2_DEFAULT
                                            : ISAL_DEF_LVL3_DEFAULT;
    work_.reset(new (std::nothrow) uint8_t[work]);
    buf_.reset(new (std::nothrow) unsigned char[kGzBufferSize]);
    if (!work_ || !buf_) return false;
    isal_deflate_init(&z_);
    z_.level = uint32_t(isal_level);
    z_.level_buf = work_.get();
    z_.level_buf_size = work;
    z_.gzip_flag = IGZIP_DEFLATE;  // raw deflate: the gzip framing is ours
    z_.flush = NO_FLUSH;
    return true;
  }
  unsigned Write(const unsigned char* in, unsigned len, std::FILE* out, int& err) override {
    err = Deflate(in, len, false, out);
    return err == Z_OK ? len : 0;
  }
  int Finish(std::FILE* out) override { return Deflate(nullptr, 0, true, out); }
  uint64_t TotalIn() const override { return taken_; }

 private:
  // Compresses `len` bytes (the end of the data when `last`), writing every filled block.
  int Deflate(const unsigned char* in, unsigned len, bool last, std::FILE* out) {
    z_.next_in = const_cast<uint8_t*>(in);
    z_.avail_in = len;
    z_.end_of_stream = last ? 1 : 0;
    for (;;) {
      z_.next_out = buf_.get();
      z_.avail_out = kGzBufferSize;
      if (isal_deflate(&z_) != COMP_OK) return Z_STREAM_ERROR;
      const unsigned produced = kGzBufferSize - z_.avail_out;
      if (produced && std::fwrite(buf_.get(), 1, produced, out) != produced) return Z_ERRNO;
      const bool finished = last ? z_.internal_state.state == ZSTATE_END : z_.avail_in == 0 && z_.avail_out != 0;
      if (finished) break;
    }
    taken_ += len;
    return Z_OK;
  }
  isal_zstream z_{};
  std::unique_ptr<uint8_t[]> work_;
  std::unique_ptr<unsigned char[]> buf_;
  uint64_t taken_ = 0;
};

}  // namespace

std::unique_ptr<Inflater> MakeInflater() { return std::unique_ptr<Inflater>(new (std::nothrow) IsalInflater); }

namespace {
std::unique_ptr<Deflater> MakeIsalDeflater(int level) {
  auto z = std::unique_ptr<IsalDeflater>(new (std::nothrow) IsalDeflater);
  if (!z || !z->Start(level)) return nullptr;
  return z;
}
}  // namespace

std::unique_ptr<Deflater> MakeDeflater(Engine engine, int level, int strategy) {
  switch (engine) {
    case Engine::kZlib: return MakeZlibDeflater(level, strategy);
    case Engine::kIsal: return MakeIsalDeflater(level);
    case Engine::kLibdeflate: {
      // Members too long to hold whole, or a build without libdeflate: ISA-L's
      // level 3 for the fast levels, zlib's level 9 for the smallest.
      const auto larger = [&] { return level >= 7 ? MakeZlibDeflater(9, strategy) : MakeIsalDeflater(3); };
      if (auto d = MakeLibdeflateDeflater(level, larger())) return d;
      return larger();
    }
  }
  return nullptr;
}

uLong Crc(uLong crc, const unsigned char* data, size_t n) { return crc32_gzip_refl(uint32_t(crc), data, n); }

// In one call, by the engine the stream uses, so a member gets the same
// verdict whole or streamed (a block declaring 288 length or 32 distance
// codes is damaged here, as in zlib, which a lenient decoder would pass):
// ISA-L reads the gzip header, checks the trailer's CRC-32 and length, and
// must end exactly at the end of `in` with `out` filled.
bool UnpackWholeMember(const unsigned char* in, size_t in_len, unsigned char* out, size_t out_len) {
  if (in_len > UINT32_MAX || out_len > UINT32_MAX) return false;
  // ISA-L reads some headers the stream refuses (reserved flag bits set) and
  // does not check a header CRC: such members stream, and get its verdict.
  constexpr unsigned char kReservedOrHeaderCrc = 0xE2;
  if (in_len < 18 || in[0] != 0x1F || in[1] != 0x8B || in[2] != 8 || (in[3] & kReservedOrHeaderCrc)) return false;
  thread_local inflate_state st;  // large, and trivially destroyed: one per thread
  isal_inflate_init(&st);
  st.crc_flag = ISAL_GZIP;
  st.next_in = const_cast<unsigned char*>(in);
  st.avail_in = uint32_t(in_len);
  st.next_out = out;
  st.avail_out = uint32_t(out_len);
  const int ret = isal_inflate(&st);
  return ret == ISAL_DECOMP_OK && st.block_state == ISAL_BLOCK_FINISH && st.avail_in == 0 && st.avail_out == 0 &&
         st.total_out == out_len;
}
const bool kCanUnpackWhole = true;

}  // namespace vantrel::gz_engine
