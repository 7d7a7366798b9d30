// SPDX-License-Identifier: GPL-3.0-or-later
// The gzip tool's in-place procedure without a window, and vantrel-cli's
// gzip/gunzip --in-place on it: same file left, same failures, same restoring.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fixtures.h"
#include "gzip/codec.h"
#include "plugins/tindra/core/inplace.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;
using vantrel::tindra::GzipInPlace;

TEST(InPlace, PackThenUnpackLeavesTheSameFileAndNoWorkingFile) {
  TempDir d;
  const std::string file = d / "maps.h4d", work = d / "gz.tmp";
  WriteAll(file, TextBytes(40000));
  chmod(file.c_str(), 0640);
  RecordingSink sink;
  auto r = GzipInPlace(file, work, true, &sink);
  EXPECT_TRUE(r.Ok());
  // The header names the file itself, as gzip does, not the working file.
  EXPECT_EQ(Hex(ReadAll(file).substr(0, 19)), "1F 8B 08 08 00 00 00 00 00 00 6D 61 70 73 2E 68 34 64 00");
  if (HaveProgram("gzip")) {
    fs::create_directories(d / "named");
    fs::copy_file(file, d / "named/other.gz");
    Shell("cd '" + (d / "named") + "' && gzip -dN other.gz");
    EXPECT_TRUE(ReadAll(d / "named/maps.h4d") == TextBytes(40000)) << "gzip -N did not restore the name";
  }
  if (HaveProgram("gzip")) {
    EXPECT_TRUE(Shell("gzip -dc < '" + file + "'").out == TextBytes(40000));
  }
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
  r = GzipInPlace(file, work, false, &sink);
  EXPECT_TRUE(r.Ok());
  EXPECT_TRUE(ReadAll(file) == TextBytes(40000));
  EXPECT_FALSE(Exists(work));
  EXPECT_TRUE(sink.errors.empty());
  // Through a link: the file behind it changes, the link stays a link.
  fs::create_symlink(file, d / "link");
  EXPECT_TRUE(GzipInPlace(d / "link", work, true, &sink).Ok());
  EXPECT_TRUE(fs::is_symlink(d / "link"));
  EXPECT_EQ(ReadAll(file).substr(0, 2), "\x1f\x8b");
}

TEST(InPlace, RefusalsTouchNothingAndFailuresPutTheOriginalBack) {
  TempDir d;
  const std::string work = d / "gz.tmp";
  RecordingSink sink;
  // A working file left over: it and the chosen file stay as they are.
  WriteAll(work, "somebody's only copy");
  WriteAll(d / "mine", "mine");
  auto r = GzipInPlace(d / "mine", work, true, &sink);
  EXPECT_TRUE(r.Fatal());  // nothing touched
  EXPECT_NE(r.messages().front().text.find(work), std::string::npos);
  EXPECT_EQ(ReadAll(work), "somebody's only copy");
  EXPECT_EQ(ReadAll(d / "mine"), "mine");
  fs::remove(work);
  // Read-only and missing files.
  chmod((d / "mine").c_str(), 0444);
  r = GzipInPlace(d / "mine", work, true, &sink);
  EXPECT_TRUE(r.Fatal());  // nothing touched
  EXPECT_EQ(r.messages().front().text, "Cannot create file " + (d / "mine") + " (the file is read-only)");
  EXPECT_TRUE(GzipInPlace(d / "gone", work, true, &sink).Fatal());  // nothing touched
  // A damaged member: the codec's message, the original back under its name.
  std::string damaged = GzipBytes(TextBytes(20000));
  damaged[damaged.size() - 5] ^= 0x40;  // wrong CRC-32
  WriteAll(d / "bad.gz", damaged);
  r = GzipInPlace(d / "bad.gz", work, false, &sink);
  EXPECT_EQ(r.grade(), Grade::kFailed);
  EXPECT_EQ(r.codec_result, TGzip::kCloseFailed);
  EXPECT_EQ(r.messages().front().text, "Ungzip failed; " + (d / "bad.gz") + " was left as it was.");
  EXPECT_EQ(sink.errors, std::vector<std::string>{"gzclose Error."});
  EXPECT_TRUE(ReadAll(d / "bad.gz") == damaged);
  EXPECT_FALSE(Exists(work));
  // A plain file is no gzip file: refused, not copied and called done.
  WriteAll(d / "plain", "plain text");
  r = GzipInPlace(d / "plain", work, false, &sink);
  EXPECT_TRUE(r.Fatal());
  EXPECT_EQ(r.messages().front().text, (d / "plain") + " is not a gzip file: nothing was unpacked.");
  EXPECT_EQ(ReadAll(d / "plain"), "plain text");
  EXPECT_FALSE(Exists(work));
}

TEST(InPlace, CliVerbsBehaveAsTheWindow) {
  TempDir d;
  WriteAll(d / "f", TextBytes(5000));
  RunResult r = RunProgram({Cli(), "gzip", "--in-place", d / "f", "--workspace", d.path().string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadAll(d / "f").substr(0, 2), "\x1f\x8b");
  r = RunProgram({Cli(), "gunzip", "--in-place", d / "f", "--workspace", d.path().string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ReadAll(d / "f") == TextBytes(5000));
  EXPECT_FALSE(Exists(d / "gz.tmp"));
  // Refused: exit 3, the reason on stderr; a failed unpack: the codec's code, the file back.
  WriteAll(d / "gz.tmp", "left over");
  r = RunProgram({Cli(), "gzip", "--in-place", d / "f", "--workspace", d.path().string()});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("A working file from an earlier run is still there"), std::string::npos);
  fs::remove(d / "gz.tmp");
  const std::string garbage = std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) + "garbage";
  WriteAll(d / "x.gz", garbage);
  r = RunProgram({Cli(), "gunzip", "--in-place", d / "x.gz", "--workspace", d.path().string()});
  EXPECT_EQ(r.status, TGzip::kCloseFailed);
  EXPECT_NE(r.err.find("Ungzip failed; " + (d / "x.gz") + " was left as it was."), std::string::npos) << r.err;
  EXPECT_EQ(ReadAll(d / "x.gz"), garbage);
  // Both forms at once, or a workspace without --in-place: usage.
  EXPECT_EQ(RunProgram({Cli(), "gzip", "--in-place", d / "f", d / "g"}).status, 64);
  EXPECT_EQ(RunProgram({Cli(), "gzip", d / "f", d / "g", "--workspace", d.path().string()}).status, 64);
}
