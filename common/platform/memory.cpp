// SPDX-License-Identifier: GPL-3.0-or-later
// How the process's allocator hands memory back.
#include "platform/memory.h"

#include <cstdlib>  // defines __GLIBC__ with the C library's headers
#include <new>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vantrel {

void KeepFreedMemory() {
#if defined(__GLIBC__)
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  // Blocks up to 32 MiB (a listing's row and text blocks, a sort's keys)
  // come from the heap, where a freed one is used again without new pages.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
}

PageBuffer::~PageBuffer() { Release(); }

void PageBuffer::Release() {
  if (!data_) return;
#if defined(__linux__)
  munmap(data_, size_);
#else
  std::free(data_);
#endif
  data_ = nullptr;
  size_ = 0;
}

void* PageBuffer::Get(size_t bytes) {
  if (data_ && size_ >= bytes) return data_;
  Release();
  constexpr size_t kHuge = size_t(2) << 20;
  const size_t size = bytes == 0 ? kHuge : (bytes + kHuge - 1) / kHuge * kHuge;
#if defined(__linux__)
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  madvise(p, size, MADV_HUGEPAGE);  // a hint: refused or ignored where huge pages are off
#else
  void* p = std::malloc(size);
  if (!p) throw std::bad_alloc();
#endif
  data_ = p;
  size_ = size;
  return p;
}

}  // namespace vantrel
