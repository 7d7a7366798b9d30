// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the gzip stream layer through Decompress.
#include "fuzz_common.h"
#include "gzip/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel;
  TGzip gz;
  gz.WindowOnError = false;
  gz.FileSource = fuzz::InputFile(data, size, "input.gz");
  gz.FileDestination = (fuzz::Scratch() / "output").string();
  gz.DeleteSource = true;
  const int r = gz.Decompress().code;
  if (r != 0 && r != TGzip::kReadFailed && r != TGzip::kCloseFailed) fuzz::Finding("unexpected result code");
  // The source goes only after success.
  if ((r == 0) == std::filesystem::exists(gz.FileSource)) fuzz::Finding("DeleteSource disagrees with the result");
  return 0;
}
