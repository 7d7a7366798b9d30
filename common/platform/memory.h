// SPDX-License-Identifier: GPL-3.0-or-later
// How the process's allocator hands memory back.
#pragma once

#include <cstddef>

namespace vantrel {

// Keeps freed memory for the next allocation instead of handing it back to
// the system at once: a run that opens a codec per entry would otherwise grow
// and shrink the heap for every one (each shrink costs a TLB flush on every
// core), and a sort would fault in fresh pages for every block it makes.
// Memory in use is unchanged; up to 64 MiB of freed memory stays mapped.
void KeepFreedMemory();

// Memory for a large scratch array (a sort's keys), kept for the next use:
// whole pages from the system, on 2 MiB pages where it offers them, so that
// filling it faults once per 2 MiB rather than once per 4 KiB.
class PageBuffer {
 public:
  PageBuffer() = default;
  ~PageBuffer();
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;
  // At least `bytes` (suitably aligned for any type), the earlier block when
  // it is large enough; throws std::bad_alloc when the system has no memory.
  void* Get(size_t bytes);

 private:
  void Release();
  void* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace vantrel
