// SPDX-License-Identifier: GPL-3.0-or-later
// Attacks on the cores and the command line, as a hostile or careless user
// makes them: archives changed after listing, special files in a packing run,
// scratch files swapped for links, huge indexes and memory limits, permissions
// of replaced files, interrupted runs, names that forge rows, sizes past 2 GiB.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "explorer/core/extract.h"
#include "explorer/core/listing.h"
#include "fixtures.h"
#include "image/writers.h"
#include "imagefiles.h"
#include "platform/files.h"
#include "plugins/sabrel/core/archive_writer.h"
#include "plugins/sabrel/core/pack_rows.h"
#include "plugins/sabrel/core/preset_list.h"
#include "table/table_export.h"
#include "table/table_file.h"
#include "testsupport.h"

extern char** environ;

using namespace vantrel;
using namespace vantrel::test;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

std::vector<std::string> WorkFiles(const fs::path& root) {
  std::vector<std::string> out;
  for (auto& e : fs::recursive_directory_iterator(root))
    if (IsScratchName(e.path().filename().string())) out.push_back(e.path().string());
  return out;
}

std::vector<EntryRow> List(const std::string& archive, IndexReport* report = nullptr) {
  RowList rows;
  NullProgress p;
  const IndexReport r = ReadArchiveIndex(archive, "", rows, p);
  if (report) *report = r;
  return rows.rows;
}

mode_t ModeOf(const std::string& path) {
  struct stat s {};
  stat(path.c_str(), &s);
  return s.st_mode & 07777;
}

// A program started in the background, its output in files.
class Background {
 public:
  Background(const std::vector<std::string>& argv, const fs::path& logs) {
    out_ = (logs / "out.txt").string();
    err_ = (logs / "err.txt").string();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], &fa, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~Background() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }
  pid_t pid() const { return pid_; }
  bool Running() {
    int st;
    if (status_ >= 0) return false;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      return false;
    }
    return true;
  }
  int Wait() {
    if (status_ < 0) {
      int st;
      waitpid(pid_, &st, 0);
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    return status_;
  }
  std::string Err() const { return ReadAll(err_); }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  std::string out_, err_;
};

// Waits (up to 60 s) until `ready` holds while the program still runs.
template <class F>
bool WaitFor(Background& b, F ready) {
  for (int i = 0; i < 600000; ++i) {
    if (ready()) return b.Running();
    if (!b.Running()) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return false;
}

// Whether the process has `path` open.
bool HasOpen(pid_t pid, const std::string& path) {
  std::error_code ec;
  const fs::path want = fs::canonical(path, ec);
  for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec);
       !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code rl;
    if (fs::read_symlink(it->path(), rl) == want) return true;
  }
  return false;
}

uint64_t LargestWorkFile(const fs::path& root) {
  uint64_t n = 0;
  std::error_code ec;
  for (auto& e : fs::recursive_directory_iterator(root, ec))
    if (IsScratchName(e.path().filename().string())) n = std::max<uint64_t>(n, fs::file_size(e.path(), ec));
  return n;
}

// An archive of `n` text entries of `size` bytes each, table.e0 .. table.e<n-1>,
// whose texts depend on `seed`.
std::string TextArchive(int n, size_t size, uint32_t seed) {
  ArchiveBuilder b;
  for (int i = 0; i < n; ++i) {
    const std::string text = TextBytes(size, seed + uint32_t(i));
    b.Data("table.e" + std::to_string(i) + ".h4d", GzipBytes(text), uint32_t(text.size()));
  }
  return b.Build();
}

}  // namespace

// ---- 1. what was listed is what is extracted --------------------------------

TEST(ListedArchive, ReplacedOrRewrittenArchiveIsNotExtracted) {
  TempDir d;
  const std::string ws = d.path().string() + "/";
  const std::string archive = d / "mod.h4r";
  WriteAll(archive, TextArchive(3, 1000, 1));
  IndexReport listed;
  const std::vector<EntryRow> rows = List(archive, &listed);
  ASSERT_EQ(rows.size(), 3u);
  NullProgress p;

  // Replaced by a new archive under the same name (as a Make does): nothing is written.
  WriteAll(d / "new.h4r", TextArchive(3, 1000, 7));
  fs::rename(d / "new.h4r", archive);
  const std::string changed = archive + " changed since it was listed; open it again";
  for (const ExtractReport& r :
       {ExtractAll(archive, ws, rows, p, &listed.identity), ExtractRow(archive, ws, rows[0], &listed.identity)}) {
    EXPECT_EQ(r.grade(), Grade::kFatal);
    EXPECT_EQ(r.Texts(), std::vector<std::string>{changed});
    EXPECT_EQ(r.attempted, 0);
  }
  EXPECT_FALSE(Exists(ws + "extracted/table/table.e0"));

  // Rewritten in place with bytes of the same length: also refused.
  const IndexReport again = [&] {
    IndexReport r;
    List(archive, &r);
    return r;
  }();
  // File times move with the kernel's clock tick (up to 10 ms): a rewrite in
  // the same tick as the listing, keeping the size, would look like the file listed.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  {
    std::FILE* f = std::fopen(archive.c_str(), "r+b");
    std::fseek(f, long(rows[1].offset) + 20, SEEK_SET);
    std::fputc('X', f);
    std::fclose(f);
  }
  EXPECT_EQ(ExtractAll(archive, ws, rows, p, &again.identity).Texts(), std::vector<std::string>{changed});
  EXPECT_FALSE(Exists(ws + "extracted/table/table.e0"));
  EXPECT_TRUE(WorkFiles(d.path()).empty());
}

TEST(ListedArchive, CliReadsIndexAndPayloadsThroughOneOpenFile) {
  TempDir d;
  const std::string archive = d / "big.h4r";
  const int n = 40;
  const size_t size = 2 << 20;
  const std::string listed = TextArchive(n, size, 100), other = TextArchive(n, size, 900);
  WriteAll(archive, listed);
  fs::create_directories(d.path() / "logs");

  // Replaced by a rename while extracting: the old file's entries, all of them.
  {
    TempDir ws;
    Background b({Cli(), "extract", archive, "--workspace", ws.path().string()}, d.path() / "logs");
    ASSERT_TRUE(WaitFor(b, [&] { return HasOpen(b.pid(), archive); })) << "finished before it could be stopped";
    kill(b.pid(), SIGSTOP);
    WriteAll(d / "other.h4r", other);
    fs::rename(d / "other.h4r", archive);
    kill(b.pid(), SIGCONT);
    EXPECT_EQ(b.Wait(), 0) << b.Err();
    for (int i = 0; i < n; ++i)
      ASSERT_TRUE(ReadAll(ws / ("extracted/table/table.e" + std::to_string(i))) == TextBytes(size, 100 + uint32_t(i)))
          << i;
  }
  // Rewritten in place while extracting: the run stops with exit 2, and every
  // file it wrote holds the entry as it was listed.
  {
    WriteAll(archive, listed);
    TempDir ws;
    Background b({Cli(), "extract", archive, "--workspace", ws.path().string()}, d.path() / "logs");
    // Stopped once it is extracting (a work file made): what it lists was fixed when
    // it opened the archive, and a busy machine may stop it between that and its first look.
    ASSERT_TRUE(WaitFor(b, [&] { return HasOpen(b.pid(), archive) && LargestWorkFile(ws.path()) > 0; }))
        << "finished before it could be stopped";
    kill(b.pid(), SIGSTOP);
    const std::vector<EntryRow> rows = List(archive);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a clock tick after the listing (see above)
    {
      std::FILE* f = std::fopen(archive.c_str(), "r+b");
      std::fseek(f, long(rows[0].offset), SEEK_SET);
      std::fwrite(other.data() + rows[0].offset, 1, other.size() - rows[0].offset, f);
      std::fclose(f);
    }
    kill(b.pid(), SIGCONT);
    EXPECT_EQ(b.Wait(), 2);
    EXPECT_NE(b.Err().find(archive + " changed since it was listed; open it again"), std::string::npos) << b.Err();
    int written = 0;
    for (int i = 0; i < n; ++i) {
      const std::string out = ws / ("extracted/table/table.e" + std::to_string(i));
      if (!Exists(out)) continue;
      ++written;
      ASSERT_TRUE(ReadAll(out) == TextBytes(size, 100 + uint32_t(i))) << i;
    }
    EXPECT_LT(written, n);
    EXPECT_TRUE(WorkFiles(ws.path()).empty());
  }
}

// ---- 2. special files never hang a packing run ------------------------------

TEST(SpecialFiles, FifoFolderDeviceAndSocketRowsAreLeftOutAtOnce) {
  TempDir d;
  const std::string src = d / "src/";
  fs::create_directories(src);
  WriteAll(src + "table.ok", "fine");
  ASSERT_EQ(mkfifo((src + "table.fifo").c_str(), 0644), 0);
  fs::create_directories(src + "table.dir");
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = src + "table.sock";
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", sock_path.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  std::string error;
  ASSERT_TRUE(
      Succeeded(sabrel::WritePresetList(d / "list.set", sabrel::PresetFromRows({{"table", "table.fifo", "0", src},
                                                                                {"table", "table.ok", "4", src},
                                                                                {"table", "table.dir", "0", src},
                                                                                {"null", "null", "0", "/dev/"},
                                                                                {"table", "table.sock", "0", src}})),
                error));
  const auto start = std::chrono::steady_clock::now();
  const RunResult r = RunProgram({"timeout", "30", Cli(), "pack", d / "out", "--preset", d / "list.set"});
  close(sock);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(r.status, 1) << r.err;
  for (const char* why : {"row 1 (table.fifo): ", "is a FIFO", "row 3 (table.dir): ", "is a folder",
                          "row 4 (null): /dev/null is a device", "row 5 (table.sock): ", "is a socket",
                          "4 of 5 files could not be packed"})
    EXPECT_NE(r.err.find(why), std::string::npos) << why << "\n" << r.err;
  const std::vector<EntryRow> rows = List(d / "out.h4r");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].object_name, "table.ok");
  EXPECT_TRUE(WorkFiles(d.path()).empty());
}

// ---- 3. scratch files are written through the descriptor that made them ----

namespace {
std::string g_outside;  // the file a swapped link points at
// Plays the other process: the scratch file just made is swapped for a link.
void SwapForLink(const std::string& path) {
  fs::remove(path);
  fs::create_symlink(g_outside, path);
}
struct SwapGuard {
  SwapGuard() { ScratchFile::SetCreatedHook(SwapForLink); }
  ~SwapGuard() { ScratchFile::SetCreatedHook(nullptr); }
};
}  // namespace

TEST(ScratchFiles, SwappedForALinkNothingIsWrittenOutside) {
  TempDir d, outside;
  g_outside = outside / "victim";
  const std::string ws = d.path().string() + "/";
  WriteAll(d / "a.h4r", TextArchive(1, 100000, 3));
  const std::vector<EntryRow> rows = List(d / "a.h4r");
  table::TableGrid grid;
  grid.SetCell(0, 0, "1");
  grid.SetCell(0, 1, "text");
  WriteAll(d / "f.bink", "BINK");
  struct Case {
    const char* name;
    std::function<std::string()> run;  // the failure's reason
  } cases[] = {
      {"extraction",
       [&] {
         NullProgress p;
         const ExtractReport r = ExtractAll(d / "a.h4r", ws, rows, p);
         return r.failed.empty() ? std::string() : r.failed[0].reason;
       }},
      {"table save",
       [&] {
         std::string e;
         return Succeeded(table::SaveTable(d / "t.tbl", grid), e) ? std::string() : e + " ";
       }},
      {"packing",
       [&] {
         NullProgress p;
         const sabrel::PackResult r = sabrel::MakeArchive({sabrel::MakeRowFromFile(ws, "f.bink")}, d / "m", p);
         return r.written ? std::string() : r.First(Grade::kFatal);
       }},
  };
  for (const Case& c : cases) {
    WriteAll(g_outside, "untouched");
    std::string reason;
    {
      SwapGuard swap;
      reason = c.run();
    }
    EXPECT_FALSE(reason.empty()) << c.name;
    EXPECT_EQ(ReadAll(g_outside), "untouched") << c.name;
  }
  EXPECT_FALSE(Exists(ws + "extracted/table/table.e0"));
  EXPECT_FALSE(Exists(d / "t.tbl"));
  EXPECT_FALSE(Exists(d / "m.h4r"));
}

// ---- 4. memory stays flat; running out is reported --------------------------

namespace {
// An archive whose index announces `records` records of `record` bytes each,
// the file sparse: all-zero records are extra objects without names.
std::string SparseIndexArchive(const fs::path& dir, uint64_t index_bytes, const std::string& record = "") {
  const std::string path = (dir / "huge.h4r").string();
  std::string head = "H4R\x05";
  head += std::string("\x08\x00\x00\x00", 4);
  const uint32_t count = uint32_t(index_bytes / 26);
  for (int i = 0; i < 4; ++i) head += char((count >> (8 * i)) & 0xFF);
  WriteAll(path, head);
  if (record.empty()) {
    fs::resize_file(path, 12 + index_bytes);
  } else {
    std::FILE* f = std::fopen(path.c_str(), "ab");
    for (uint32_t i = 0; i < count; ++i) std::fwrite(record.data(), 1, record.size(), f);
    std::fclose(f);
  }
  return path;
}
}  // namespace

namespace {
// Runs vantrel-cli under an address-space limit of `kib` KiB, its stdout
// dropped; `peak_rss_kib` is its own peak (measured by a small python3 parent,
// as a child spawned from this large test process would report this one's).
RunResult LimitedCli(int kib, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {
      "python3", "-c",
      "import resource, subprocess, sys\n"
      "lim = int(sys.argv[1]) * 1024\n"
      "r = subprocess.run(sys.argv[2:], stdout=subprocess.DEVNULL,\n"
      "                   preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (lim, lim)))\n"
      "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n"
      "sys.exit(r.returncode if r.returncode >= 0 else 128 - r.returncode)\n",
      std::to_string(kib), Cli()};
  argv.insert(argv.end(), args.begin(), args.end());
  RunResult r = RunProgram(argv);
  r.peak_rss_kib = std::atol(r.out.c_str());
  return r;
}
}  // namespace

TEST(Memory, HugeIndexesStayFlatUnderAnAddressSpaceLimit) {
  if (kSanitized) GTEST_SKIP() << "an address-space limit does not fit the sanitizer's shadow memory";
  TempDir d;
  const std::string archive = SparseIndexArchive(d.path(), 64ull << 20);
  RunResult r = LimitedCli(200 * 1024, {"extract", archive, "--workspace", d / "ws"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "0 extracted, 0 failed\n");
  EXPECT_GT(r.peak_rss_kib, 0);
  EXPECT_LT(r.peak_rss_kib, 64 * 1024);
  r = LimitedCli(200 * 1024, {"list", archive});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, std::to_string((64ull << 20) / 26) + "\n");
  EXPECT_LT(r.peak_rss_kib, 64 * 1024);

  // Records that all fail (offset 1, no name): each is named once on stderr and
  // none is kept.
  std::string failing(26, '\0');
  failing[0] = 1;
  const std::string bad = SparseIndexArchive(d.path() / "", 16ull << 20, failing);
  r = LimitedCli(200 * 1024, {"extract", bad, "--workspace", d / "ws"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.ends_with("\n0 extracted, " + std::to_string((16ull << 20) / 26) + " failed\n"));
  EXPECT_LT(r.peak_rss_kib, 64 * 1024);
}

namespace {
// A table of `rows` rows of 65535 empty texts: 128 KiB a row on disk, about
// 2 MiB a row as cells in memory.
std::string WideTable(const std::string& path, uint32_t rows) {
  std::string row = "\xFF\xFF" + std::string(65535 * 2, '\0');
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(&rows, 4, 1, f);
  for (uint32_t i = 0; i < rows; ++i) std::fwrite(row.data(), 1, row.size(), f);
  std::fclose(f);
  return path;
}
}  // namespace

TEST(Memory, RunningOutIsReportedCleanly) {
  if (kSanitized) GTEST_SKIP() << "an address-space limit does not fit the sanitizer's shadow memory";
  TempDir d;
  // 58 MiB on disk (a table may have 64), nearly 1 GiB as cells.
  const std::string table = WideTable(d / "wide.tbl", 460);
  WriteAll(d / "out.tbl", "the earlier file");
  const std::string limit = "ulimit -v " + std::to_string(200 * 1024) + " && exec ";
  RunResult r = Shell(limit + Cli() + " table resave " + table + " " + (d / "out.tbl"));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "vantrel-cli table: out of memory while working on " + table + "\n");
  EXPECT_EQ(ReadAll(d / "out.tbl"), "the earlier file");

  // Under every limit from "barely starts" upwards, an extraction either
  // succeeds or says it ran out of memory: never an abort, never a cut file.
  const std::string archive = d / "a.h4r";
  WriteAll(archive, TextArchive(4, 300000, 5));
  int kib = 4096;
  // Fine steps: an extraction needs only some hundred KiB more than the
  // program itself, so the first limits past "barely starts" must be tried.
  while (Shell("ulimit -v " + std::to_string(kib) + " && exec " + Cli() + " --help >/dev/null").status != 0) kib += 64;
  int out_of_memory = 0;
  for (;; kib += 64) {
    ASSERT_LT(kib, 256 * 1024) << "never succeeded";
    const std::string ws = d / ("ws" + std::to_string(kib));
    r = Shell("ulimit -v " + std::to_string(kib) + " && exec " + Cli() + " extract " + archive + " --workspace " + ws);
    ASSERT_TRUE(r.status == 0 || r.status == 2) << kib << " KiB: " << r.status << " " << r.err;
    if (Exists(ws)) {
      EXPECT_TRUE(WorkFiles(ws).empty()) << kib;
      for (int i = 0; i < 4; ++i) {
        const std::string out = ws + "/extracted/table/table.e" + std::to_string(i);
        if (Exists(out)) {
          EXPECT_TRUE(ReadAll(out) == TextBytes(300000, 5 + uint32_t(i))) << kib;
        }
      }
    }
    if (r.status == 0) break;
    EXPECT_NE(r.err.find("out of memory while working on " + archive), std::string::npos) << kib << " " << r.err;
    ++out_of_memory;
  }
  EXPECT_GT(out_of_memory, 0);
}

// ---- 5. replaced files keep their permissions; read-only ones stay ---------

TEST(Permissions, EveryWriterKeepsTheModeAndRefusesReadOnlyFiles) {
  TempDir d;
  const std::string ws = d.path().string() + "/";
  fs::create_directories(d.path() / "extracted/table");
  WriteAll(d / "a.h4r", ArchiveBuilder().Data("table.t.h4d", GzipBytes("new"), 3).Build());
  const std::vector<EntryRow> rows = List(d / "a.h4r");
  table::TableGrid grid;
  grid.SetCell(0, 0, "1");
  grid.SetCell(0, 1, "new");
  const image::Frame frame = image::Frame::Blank(2, 2, 0xFF00FF00);
  WriteAll(d / "table.src", "new");
  struct Writer {
    const char* name;
    std::string target;
    std::function<std::string()> write;  // "" on success, else the error
  };
  const std::vector<Writer> writers = {
      {"table resave", d / "t.tbl",
       [&] {
         std::string e;
         return Succeeded(table::SaveTable(d / "t.tbl", grid), e) ? "" : e;
       }},
      {"table csv", d / "t.csv",
       [&] {
         std::string e;
         return Succeeded(table::WriteExport(d / "t.csv", table::ExportCsv(grid)), e) ? "" : e;
       }},
      {"table html", d / "t.htm",
       [&] {
         std::string e;
         return Succeeded(table::WriteExport(d / "t.htm", table::ExportHtml(grid, {})), e) ? "" : e;
       }},
      {"preset save", d / "p.set",
       [&] {
         std::string e;
         return Succeeded(sabrel::WritePresetList(d / "p.set", sabrel::PresetFromRows({})), e) ? "" : e;
       }},
      {"extraction", d / "extracted/table/table.t",
       [&] {
         NullProgress p;
         const ExtractReport r = ExtractAll(d / "a.h4r", ws, rows, p);
         return r.failed.empty() ? "" : r.failed[0].reason;
       }},
      {"bmp", d / "b.bmp",
       [&] {
         std::string e;
         return Succeeded(image::WriteBmp(d / "b.bmp", frame), e) ? "" : e;
       }},
      {"archive", d / "m.h4r",
       [&] {
         NullProgress p;
         const sabrel::PackResult r = sabrel::MakeArchive({sabrel::MakeRowFromFile(ws, "table.src")}, d / "m.h4r", p);
         return r.written ? "" : r.First(Grade::kFatal);
       }},
  };
  for (const Writer& w : writers) {
    for (mode_t mode : {0600, 0755, 0444}) {
      SCOPED_TRACE(std::string(w.name) + " over a file of mode " + std::to_string(mode));
      fs::remove(w.target);
      WriteAll(w.target, "old");
      chmod(w.target.c_str(), mode);
      if (mode == 0600) {
        ASSERT_EQ(chown(w.target.c_str(), 1234, 4321), 0);
      }
      const std::string error = w.write();
      EXPECT_EQ(ModeOf(w.target), mode);
      if (mode == 0444) {
        EXPECT_NE(error.find("reate"), std::string::npos) << error;  // "Cannot create file" / "Cannot Create"
        EXPECT_NE(error.find(w.target + " (the file is read-only)"), std::string::npos) << error;
        EXPECT_EQ(ReadAll(w.target), "old");
      } else {
        EXPECT_EQ(error, "");
        EXPECT_NE(ReadAll(w.target), "old");
      }
      if (mode == 0600) {
        struct stat s {};
        stat(w.target.c_str(), &s);
        EXPECT_EQ(s.st_uid, 1234u);
        EXPECT_EQ(s.st_gid, 4321u);
      }
    }
  }
  EXPECT_TRUE(WorkFiles(d.path()).empty());

  // A second name of the file (a hard link) keeps the old bytes: the replacement is a new file.
  fs::remove(d / "t.tbl");
  WriteAll(d / "t.tbl", "old");
  fs::create_hard_link(d / "t.tbl", d / "t2.tbl");
  std::string e;
  ASSERT_TRUE(Succeeded(table::SaveTable(d / "t.tbl", grid), e));
  EXPECT_EQ(ReadAll(d / "t2.tbl"), "old");
}

// ---- 6. interrupted runs leave nothing behind, and nothing is taken as input

TEST(Interrupted, SigintAndSigkillDuringPackAndExtract) {
  TempDir d;
  fs::create_directories(d.path() / "src");
  fs::create_directories(d.path() / "out");
  fs::create_directories(d.path() / "logs");
  for (int i = 0; i < 3; ++i) WriteAll(d / ("src/table.f" + std::to_string(i)), TextBytes(24 << 20, 50 + uint32_t(i)));
  const std::string out = d / "out/mod.h4r";
  WriteAll(out, "the earlier archive");
  const std::vector<std::string> pack = {
      Cli(), "pack", out, d / "src/table.f0", d / "src/table.f1", d / "src/table.f2"};
  auto packing = [&](Background& b) {
    return WaitFor(b, [&] { return LargestWorkFile(d.path() / "out") > (1u << 20); });
  };

  // SIGINT: the work files go, the earlier archive stays, exit 130.
  {
    Background b(pack, d.path() / "logs");
    ASSERT_TRUE(packing(b));
    kill(b.pid(), SIGINT);
    EXPECT_EQ(b.Wait(), 130);
  }
  EXPECT_TRUE(WorkFiles(d.path()).empty());
  EXPECT_EQ(ReadAll(out), "the earlier archive");

  // SIGKILL: the work files stay (nothing can remove them then) ...
  {
    Background b(pack, d.path() / "logs");
    ASSERT_TRUE(packing(b));
    kill(b.pid(), SIGKILL);
    EXPECT_EQ(b.Wait(), 128 + SIGKILL);
  }
  const std::vector<std::string> left = WorkFiles(d.path() / "out");
  ASSERT_FALSE(left.empty());
  EXPECT_EQ(ReadAll(out), "the earlier archive");
  // ... and are never taken as inputs by a pack of the folder ...
  std::vector<std::string> glob = {Cli(), "pack", d / "again"};
  for (auto& e : fs::directory_iterator(d.path() / "out")) glob.push_back(e.path().string());
  RunResult r = RunProgram(glob);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("skipped: a work file of an interrupted run"), std::string::npos) << r.err;
  const std::vector<EntryRow> listed = List(d / "again.h4r");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].object_name, "mod.h4r");
  // ... while a work file of a running process stays where the next run cleans up.
  const std::string alive = d / ("out/~archive." + std::to_string(getpid()) + ".0123456789ab.vtmp");
  WriteAll(alive, "mine");
  // The next run in the folder removes the dead run's files.
  r = RunProgram({Cli(), "pack", out, d / "src/table.f0"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(WorkFiles(d.path()), std::vector<std::string>{alive});
  EXPECT_EQ(List(out).size(), 1u);
  fs::remove(alive);

  // Extraction: a small entry, then one of 256 MiB made of joined members.
  const std::string member = GzipBytes(TextBytes(8 << 20, 77));
  std::string joined;
  for (int i = 0; i < 32; ++i) joined += member;
  const std::string archive = d / "x.h4r";
  WriteAll(archive, ArchiveBuilder()
                        .Data("table.small.h4d", GzipBytes("small"), 5)
                        .Data("table.large.h4d", joined, uint32_t(256u << 20))
                        .Build());
  const std::string ws = d / "ws";
  fs::create_directories(ws + "/extracted/table");
  WriteAll(ws + "/extracted/table/table.large", "from an earlier run");
  const std::vector<std::string> extract = {Cli(), "extract", archive, "--workspace", ws};
  // Stopped while the large entry is being written (its work file past 1 MiB),
  // the small one (the row before it) put in place by this very run: any
  // moment of that, however the threads were scheduled on a busy machine.
  // (Waiting only for some work file let the second run be stopped while its
  // small entry's work file was about to be renamed and before the large one's
  // was made: no work file was left to look for.)
  auto extracting = [&](Background& b) {
    return WaitFor(b, [&] { return Exists(ws + "/extracted/table/table.small") && LargestWorkFile(ws) > (1u << 20); });
  };
  for (int sig : {SIGINT, SIGKILL}) {
    SCOPED_TRACE(sig);
    fs::remove(ws + "/extracted/table/table.small");
    Background b(extract, d.path() / "logs");
    ASSERT_TRUE(extracting(b));
    kill(b.pid(), sig);
    EXPECT_EQ(b.Wait(), 128 + sig);
    EXPECT_EQ(ReadAll(ws + "/extracted/table/table.small"), "small");
    EXPECT_EQ(ReadAll(ws + "/extracted/table/table.large"), "from an earlier run");
    EXPECT_EQ(WorkFiles(ws).empty(), sig == SIGINT);
  }
  r = RunProgram(extract);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(WorkFiles(ws).empty());
  EXPECT_EQ(fs::file_size(ws + "/extracted/table/table.large"), 256u << 20);
}

// SIGINT or SIGTERM at any moment of a parallel extraction: every work file
// any thread made is gone when the process has ended (one run in eight left
// one behind when a thread was between making a file and recording it).
TEST(Interrupted, AParallelExtractLeavesNoWorkFileAtAnyMoment) {
  TempDir d;
  ArchiveBuilder b;
  for (int i = 0; i < 600; ++i) {
    const std::string text = TextBytes(24 << 10, uint32_t(i));
    b.Data("table.t" + std::to_string(i) + ".h4d", GzipBytes(text), uint32_t(text.size()));
  }
  WriteAll(d / "many.h4r", b.Build());
  std::mt19937 random(11);
  int interrupted = 0;
  for (int run = 0; run < 40; ++run) {
    const fs::path ws = d.path() / ("ws" + std::to_string(run));
    fs::create_directories(ws);
    Background x({Cli(), "extract", d / "many.h4r", "--workspace", ws.string(), "--jobs", "4"}, d.path());
    // Once it has begun making files, at a random moment.
    WaitFor(x, [&] { return fs::exists(ws / "extracted"); });
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 60000));
    const int sig = run % 2 ? SIGTERM : SIGINT;
    kill(x.pid(), sig);
    const int status = x.Wait();
    interrupted += status == 128 + sig;
    EXPECT_TRUE(WorkFiles(ws).empty()) << "run " << run << " (status " << status << ")";
  }
  EXPECT_GT(interrupted, 20) << "most runs are stopped on their way";
}

// gzip/gunzip --in-place interrupted: the original goes back under its name
// over the partial result, and neither gz.tmp nor a work file is left.
TEST(Interrupted, InPlaceRunsPutTheOriginalBack) {
  TempDir d;
  const std::string file = d / "f.bin";
  const std::string original = NoiseBytes(96 << 20, 5);
  for (const char* verb : {"gzip", "gunzip"}) {
    SCOPED_TRACE(verb);
    const std::string input = std::string(verb) == "gzip" ? original : GzipBytes(original);
    WriteAll(file, input);
    fs::create_directories(d.path() / "logs");
    Background b({Cli(), verb, "--in-place", file, "--workspace", d.path().string()}, d.path() / "logs");
    ASSERT_TRUE(WaitFor(b, [&] { return LargestWorkFile(d.path()) > (1u << 20); }));
    kill(b.pid(), SIGINT);
    EXPECT_EQ(b.Wait(), 130);
    EXPECT_TRUE(ReadAll(file) == input);
    EXPECT_FALSE(Exists(d / "gz.tmp"));
    EXPECT_TRUE(WorkFiles(d.path()).empty());
  }
}

// ---- 7. one line per entry --------------------------------------------------

TEST(Escapes, ListAndPresetShowKeepOneLinePerEntry) {
  TempDir d;
  WriteAll(d / "a.h4r", ArchiveBuilder()
                            .Data("table.tab\there.h4d", GzipBytes("1"), 1, "C:\\dev\\")
                            .Data("table.lf\nforged\t1\t1\t1\tx\ty.h4d", GzipBytes("2"), 1, "p\n")
                            .Data("table.cr\r.h4d", GzipBytes("3"), 1, "")
                            .Data("table.back\\slash.h4d", GzipBytes("4"), 1, "\t")
                            .Build());
  const RunResult r = RunProgram({Cli(), "list", d / "a.h4r"});
  EXPECT_EQ(r.status, 0);
  std::vector<std::vector<std::string>> lines;
  size_t start = 0;
  for (size_t nl; (nl = r.out.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.emplace_back();
    const std::string line = r.out.substr(start, nl - start);
    size_t s = 0;
    for (size_t t; (t = line.find('\t', s)) != std::string::npos; s = t + 1)
      lines.back().push_back(line.substr(s, t - s));
    lines.back().push_back(line.substr(s));
  }
  ASSERT_EQ(lines.size(), 4u) << r.out;
  for (const auto& l : lines) EXPECT_EQ(l.size(), 6u);
  EXPECT_EQ(lines[0][4], "table.tab\\there");
  EXPECT_EQ(lines[0][5], "C:\\\\dev\\\\");
  EXPECT_EQ(lines[1][4], "table.lf\\nforged\\t1\\t1\\t1\\tx\\ty");
  EXPECT_EQ(lines[1][5], "p\\n");
  EXPECT_EQ(lines[2][4], "table.cr\\r");
  EXPECT_EQ(lines[3][4], "table.back\\\\slash");
  EXPECT_EQ(lines[3][5], "\\t");

  std::string error;
  ASSERT_TRUE(
      Succeeded(sabrel::WritePresetList(d / "l.set", sabrel::PresetFromRows({{"table", "table.a\tb", "1", "C:\\x\r\n"},
                                                                             {"table", "c\nd", "2", "/"}})),
                error));
  const RunResult shown = RunProgram({Cli(), "preset", "show", d / "l.set"});
  EXPECT_EQ(shown.out, "table\ttable.a\\tb\t1\tC:\\\\x\\r\\n\ntable\tc\\nd\t2\t/\n");
}

// ---- 8. sizes are 64-bit until they reach the file format -------------------

TEST(Sizes, StoredFilesPast2GiBPackListAndExtractAndPast4GiBAreRefusedEarly) {
  if (fs::space(fs::temp_directory_path()).available < (12ull << 30)) GTEST_SKIP() << "needs 12 GiB of free disk";
  TempDir d;
  const std::string big = d / "bink.big.bik";
  const uint64_t size = 2300000000ull;
  WriteAll(big, "BIK start");
  fs::resize_file(big, size);
  {
    std::FILE* f = std::fopen(big.c_str(), "r+b");
    fseeko(f, off_t(size / 2), SEEK_SET);
    std::fputs("middle", f);
    fseeko(f, off_t(size - 3), SEEK_SET);
    std::fputs("end", f);
    std::fclose(f);
  }
  // Through a preset list, so the size cell "2300000000" is parsed.
  RunResult r = RunProgram({Cli(), "preset", "save", d / "l.set", big});
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunProgram({Cli(), "pack", d / "out", "--preset", d / "l.set"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "All files sucesfully packed.\n");
  r = RunProgram({Cli(), "list", d / "out.h4r"});
  EXPECT_EQ(r.out.substr(r.out.find('\t')), "\t2300000000\t2300000000\tbink\tbink.big\tbink\\\\\n");
  fs::remove(big + ".keep");
  fs::rename(big, big + ".keep");
  r = RunProgram({Cli(), "extract", d / "out.h4r", "--workspace", d / "ws"});
  ASSERT_EQ(r.status, 0) << r.err;
  const RunResult same = Shell("cmp " + big + ".keep " + (d / "ws/extracted/bink/bink.big.bik"));
  EXPECT_EQ(same.status, 0) << same.out;
  fs::remove(d / "ws/extracted/bink/bink.big.bik");
  // The same file again under a second name would grow the archive past 4 GiB:
  // update refuses, and the archive is left as it was.
  const std::string second = d / "bink.second.bik";
  fs::create_hard_link(big + ".keep", second);
  const std::string listed = RunProgram({Cli(), "list", d / "out.h4r"}).out;
  const auto packed_size = fs::file_size(d / "out.h4r");
  const auto packed_time = fs::last_write_time(d / "out.h4r");
  const auto update_start = std::chrono::steady_clock::now();
  r = RunProgram({Cli(), "update", d / "out.h4r", second});
  EXPECT_LT(std::chrono::steady_clock::now() - update_start, std::chrono::seconds(5));  // refused before copying
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("larger than an archive can hold (4 GiB); nothing was changed."), std::string::npos) << r.err;
  EXPECT_EQ(fs::file_size(d / "out.h4r"), packed_size);
  EXPECT_EQ(fs::last_write_time(d / "out.h4r"), packed_time);
  EXPECT_EQ(RunProgram({Cli(), "list", d / "out.h4r"}).out, listed);
  EXPECT_TRUE(WorkFiles(d.path()).empty());
  fs::remove(second);
  fs::remove(d / "out.h4r");

  // 4.5 GB: the row is refused at once, nothing big is written.
  const std::string huge = d / "bink.huge.bik";
  WriteAll(huge, "");
  fs::resize_file(huge, 4500000000ull);
  auto start = std::chrono::steady_clock::now();
  r = RunProgram({Cli(), "pack", d / "huge", huge});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(huge + " is larger than an archive can hold (4 GiB)"), std::string::npos) << r.err;
  EXPECT_FALSE(Exists(d / "huge.h4r"));
  // Two files that fit one by one but not together: the run stops before copying.
  start = std::chrono::steady_clock::now();
  fs::rename(big + ".keep", big);
  r = RunProgram({Cli(), "pack", d / "two", big, big});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("two.h4r would be larger than an archive can hold (4 GiB); nothing was written."),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(WorkFiles(d.path()).empty());
  // The writer says the kind, as update does: what a caller acts on.
  const fs::path big_path(big);
  const sabrel::PackRow row = sabrel::MakeRowFromFile(big_path.parent_path().string() + "/", big_path.filename());
  NullProgress quiet;
  const sabrel::PackResult two = sabrel::MakeArchive({row, row}, d / "two", quiet);
  EXPECT_EQ(two.FatalFault(), Fault::kTooLarge) << sabrel::PackMessage(two);
}

// ---- 9. two runs at once in one workspace -----------------------------------

TEST(Concurrency, RunsMakingTheSameFoldersAtOnceAllSucceed) {
  TempDir d;
  ArchiveBuilder b;
  for (int i = 0; i < 40; ++i) b.Data("kind" + std::to_string(i) + ".x.h4d", GzipBytes("x"), 1);
  WriteAll(d / "a.h4r", b.Build());
  fs::create_directories(d.path() / "logs");
  for (int round = 0; round < 5; ++round) {
    const std::string ws = d / ("ws" + std::to_string(round));
    std::vector<std::unique_ptr<Background>> runs;
    for (int k = 0; k < 6; ++k) {
      fs::create_directories(d.path() / "logs" / std::to_string(k));
      runs.push_back(
          std::make_unique<Background>(std::vector<std::string>{Cli(), "extract", d / "a.h4r", "--workspace", ws},
                                       d.path() / "logs" / std::to_string(k)));
    }
    for (auto& run : runs) EXPECT_EQ(run->Wait(), 0) << run->Err();
  }
}

// ---- 10. names the file system refuses, folders, frame files of one name ------

TEST(OutputNames, NameTooLongAndFoldersForTheCodec) {
  TempDir d;
  const std::string name = "table." + std::string(300, 'n');
  WriteAll(d / "a.h4r", ArchiveBuilder().Data(name + ".h4d", GzipBytes("x"), 1).Build());
  RunResult r = RunProgram({Cli(), "extract", d / "a.h4r", "--workspace", d / "ws"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(name + ": name too long"), std::string::npos) << r.err;

  fs::create_directories(d.path() / "folder");
  for (const char* verb : {"gzip", "gunzip"}) {
    r = RunProgram({Cli(), verb, d / "folder", d / "dest"});
    EXPECT_EQ(r.status, 1) << verb;
    EXPECT_FALSE(Exists(d / "dest")) << verb;
  }
  // A read-only destination of the codec is not overwritten either.
  WriteAll(d / "ro.gz", "keep");
  chmod((d / "ro.gz").c_str(), 0444);
  WriteAll(d / "src", "data");
  EXPECT_EQ(RunProgram({Cli(), "gzip", d / "src", d / "ro.gz"}).status, 2);
  EXPECT_EQ(ReadAll(d / "ro.gz"), "keep");
}

TEST(OutputNames, ImageSaveCountsFramesAndKeepsFramesOfTheSameName) {
  TempDir d;
  const std::string file = d / "actor_sequence.x";
  WriteAll(file, CreatureFile({SolidFrame("walk", 2, 2), SolidFrame("walk", 3, 3), SolidFrame("stand", 2, 2)}));
  RunResult r = RunProgram({Cli(), "image", file, "--save", d / "out"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Exists(d / "out_walk.bmp"));
  EXPECT_TRUE(Exists(d / "out_walk~2.bmp"));
  EXPECT_TRUE(Exists(d / "out_stand.bmp"));
  EXPECT_NE(ReadAll(d / "out_walk.bmp"), ReadAll(d / "out_walk~2.bmp"));  // 2x2 and 3x3

  // The third frame cannot be written: two of three, exit 1, no summary line.
  chmod((d / "out_stand.bmp").c_str(), 0444);
  r = RunProgram({Cli(), "image", file, "--save", d / "out"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("2 of 3 frames were written."), std::string::npos) << r.err;
}
