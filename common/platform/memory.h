// How the process's allocator hands memory back.
#pragma once

namespace vantrel {

// Keeps freed memory for the next allocation instead of handing it back to
// the system at once: a run that opens a codec per entry would otherwise grow
// and shrink the heap for every one (each shrink costs a TLB flush on every
// core). Memory in use is unchanged; at most a few MiB more stay mapped.
void KeepFreedMemory();

}  // namespace vantrel
