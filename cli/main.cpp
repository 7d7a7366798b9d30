// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-cli: command-line access to the archive, gzip, table and image cores.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <utility>

#ifdef _WIN32
#include <windows.h>
// after windows.h
#include <shellapi.h>
#endif

#include "buildinfo.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "text.h"
#include "verbs.h"

namespace vantrel::cli {

// Turns a command line into the run of one verb and an exit code. Each row of kVerbs ties a name
// to a function, its help text and its options; main finds the row, parses the arguments against
// its options and calls the function, while help and usage are printed from the same row. The way
// out when memory ends is prepared before any verb runs: main allocates a reserve and installs a
// handler that frees it, and WorkingOn fills a fixed buffer that the catch blocks quote. Messages
// of a result go to stderr through TerminalSafe, followed by a count of those not kept.
void PrintMessages(const Result& result) {
  for (const Message& m : result.messages()) std::fprintf(stderr, "%s\n", TerminalSafe(m.text).c_str());
  if (result.not_kept())
    std::fprintf(stderr, "... and %llu more\n", static_cast<unsigned long long>(result.not_kept()));
}

std::string EscapeField(const std::string& text) { return TerminalSafe(text, true); }

namespace {

// Kept in a fixed buffer: the out-of-memory report must not need memory.
char g_working_on[4096] = "";

// Memory held back for the moment memory runs out: the new-handler gives it
// up before throwing, so that the exception itself (and the report) always
// find room, even where the runtime's own emergency pool could not be made.
void* g_reserve = nullptr;
// 262144 bytes, allocated once by main before the handler is installed.
constexpr size_t kReserveBytes = 256 * 1024;

// Runs when operator new finds no memory, and works once. The exchange clears the pointer, so the
// block can't be freed twice, and with the handler removed a later failure throws straight from
// operator new. It has to throw: a handler that returns makes operator new try the allocation
// again.
void ReleaseReserveAndThrow() {
  std::free(std::exchange(g_reserve, nullptr));
  std::set_new_handler(nullptr);
  throw std::bad_alloc();
}

// Every verb: its name, each form it is called in (one a line, after
// "vantrel-cli "), what it does, the function that runs it and the options it
// takes. --help, the usage lines of a refused call and `VERB --help` are all
// printed from here, and every verb's arguments are parsed from its options.
struct Verb {
  // Compared whole and case-sensitively with the first argument. The first matching row wins, so
  // names must be unique.
  const char* name;
  // Its return value becomes the exit code of the process.
  int (*run)(const ParsedArgs&);
  // PrintForms and PrintLines split this at each '\n', so a form too long for one source line is
  // joined from adjacent literals without a newline between them.
  const char* forms;
  // Printed with the line breaks it has here; nothing wraps it to the terminal's width.
  const char* description;
  // Also the list of what the parser accepts: an option that the forms mention but this list lacks
  // is refused as unknown, so the two must change together.
  std::vector<OptionSpec> options;
};

// Options more than one verb takes.
const OptionSpec kJobs{"--jobs", OptionKind::kValue, "N", "threads at once, 1 to 256 (default: one per core)"};
const OptionSpec kCodePage{"--codepage", OptionKind::kValue, "1252|1251",
                           "the object names' code page (default: the workspace's, else 1252)"};
// The parser keeps the value as text; the range 0 to 9 is checked by CompressionOption, which also
// refuses more than one of --level, --fast and --best.
const OptionSpec kLevel{"--level", OptionKind::kValue, "N", "zlib's level, 0 to 9 (6: the game's own tools' bytes)"};
const OptionSpec kFast{"--fast", OptionKind::kFlag, "", "libdeflate level 4: a little larger, many times quicker"};
const OptionSpec kBest{"--best", OptionKind::kFlag, "", "libdeflate level 12: smaller than level 9, slower"};
const OptionSpec kQuiet{"--quiet", OptionKind::kFlag, "", "no progress line on the terminal"};
const OptionSpec kWorkspace{"--workspace", OptionKind::kValue, "DIR", "the workspace folder (default: .)"};
#ifdef _WIN32
// Being empty, it makes ParseArgs refuse --prefix as an unknown option here, and VerbHelp leaves
// out the "options:" heading.
const std::vector<OptionSpec> kGameOptions;  // the machine's registry: no prefix to name
#else
// Defined under the same name on both platforms, so the table's row for the game verb needs no
// condition of its own.
const std::vector<OptionSpec> kGameOptions = {
    {"--prefix", OptionKind::kValue, "WINEPREFIX", "the Wine prefix whose registry is read"}};
#endif
const OptionSpec kDeveloperPath{"--developer-path", OptionKind::kValue, "TEXT",
                                "the developer path every entry records (default: its folder below the workspace)"};
// A flag and not an option with a value: in "gzip --in-place FILE" the file lands among the
// operands, as it would without the flag.
const OptionSpec kInPlace{"--in-place", OptionKind::kFlag, "", "work on FILE in place, through DIR/gz.tmp"};

// The rows copy the shared specs above while the table is being initialized. Objects of one source
// file are initialized from top to bottom, so those specs must stay above it. The order of the
// rows is the order in which --help lists the verbs.
const Verb kVerbs[] = {
    {"gzip",
     GzipVerb,
     "gzip SOURCE DEST [--level N | --fast | --best]\ngzip --in-place FILE [--workspace DIR] [--level N | --fast | "
     "--best]",
     "pack SOURCE into the gzip file DEST; with --in-place, pack FILE in place, through\n"
     "DIR/gz.tmp, as the gzip tool does; --level 0-9 (default 6), --fast or --best: libdeflate",
     {kInPlace, kWorkspace, kLevel, kFast, kBest}},
    {"gunzip",
     GunzipVerb,
     "gunzip SOURCE DEST\ngunzip --in-place FILE [--workspace DIR]",
     "unpack the gzip file SOURCE into DEST; with --in-place, unpack FILE in place,\n"
     "through DIR/gz.tmp, as the gzip tool does",
     {kInPlace, kWorkspace}},
    {"list",
     ListVerb,
     "list ARCHIVE [--type TYPE] [--name PATTERN]",
     "list the archive's entries: offset, stored size, unpacked size, object type,\n"
     "object name, developer path, one tab between; the count on stderr; --name keeps\n"
     "names holding PATTERN (any case; * and ? as wildcards)",
     {{"--type", OptionKind::kValue, "TYPE", "only entries of this object type"},
      {"--name", OptionKind::kValue, "PATTERN", "only names holding PATTERN (any case; * and ? as wildcards)"}}},
    {"extract",
     ExtractVerb,
     "extract ARCHIVE [--workspace DIR] [--type TYPE] [--jobs N] [--codepage 1252|1251] [--quiet] [OBJECT_NAME...]",
     "extract the listed entries (or the named ones) into DIR/extracted/<type>/;\n"
     "N threads unpack at once (default: one per core), with the same result; files are\n"
     "named by the names' text in the code page (default: the workspace's, else 1252)",
     {kWorkspace,
      {"--type", OptionKind::kValue, "TYPE", "only entries of this object type"},
      kJobs,
      kCodePage,
      kQuiet}},
    {"verify",
     VerifyVerb,
     "verify ARCHIVE [--jobs N] [--quiet]",
     "check, writing nothing, that the index, payloads, gzip members, sizes and headers\n"
     "hold together: TYPE, NAME and the reason for each bad entry, the summary on stderr",
     {kJobs, kQuiet}},
    {"diff",
     DiffVerb,
     "diff OLD.h4r NEW.h4r [--export MOD.h4r]",
     "compare two archives by entry and unpacked content: A (only in NEW), D (only in\n"
     "OLD) or M (changed), TYPE and NAME per line; --export writes the A and M entries\n"
     "of NEW as an archive of their own (a mod that does not carry the game's data)",
     {{"--export", OptionKind::kValue, "MOD.h4r", "write the A and M entries of NEW as an archive of their own"}}},
    {"update",
     UpdateVerb,
     "update ARCHIVE [FILE...] [--remove NAME...] [--codepage 1252|1251] [--level N | --fast | --best] "
     "[--workspace DIR] [--developer-path TEXT] [--quiet]",
     "replace entries by files of the same object type and name (every row of that\n"
     "name), add the other files, drop every row named after --remove; the other\n"
     "members are copied as they are; the files deflated as pack does",
     {{"--remove", OptionKind::kRest, "NAME...", "drop every row of each name (the arguments after it, up to --)"},
      kCodePage,
      kLevel,
      kFast,
      kBest,
      kWorkspace,
      kDeveloperPath,
      kQuiet}},
    {"pack",
     PackVerb,
     "pack OUTPUT (FILE... | --preset LIST.set) [--jobs N] [--codepage 1252|1251] [--level N | --fast | --best] "
     "[--workspace DIR] [--developer-path TEXT] [--quiet]",
     "build an archive from files (or a preset list); OUTPUT gets the extension .h4r;\n"
     "N threads compress at once (default: one per core), with the same bytes;\n"
     "--level 0-9: zlib's level (6, the default, makes the game's own tools' bytes);\n"
     "--fast: for trying a mod (a little larger, many times quicker);\n"
     "--best: for releasing one (smaller than level 9, slower)",
     {{"--preset", OptionKind::kValue, "LIST.set", "the rows of a preset list in place of files"},
      kJobs,
      kCodePage,
      kLevel,
      kFast,
      kBest,
      kWorkspace,
      kDeveloperPath,
      kQuiet}},
    {"preset",
     PresetVerb,
     "preset save LIST.set FILE... [--codepage 1252|1251]\npreset show LIST.set",
     "write a preset list from files, or print a preset list's rows",
     {kCodePage}},
    {"table",
     TableVerb,
     "table (resave | csv | html) TABLE OUT [--codepage 1252|1251 with csv]\n"
     "table import CSV TABLE [--codepage 1252|1251]",
     "load a game table and save it again, or export it as CSV or an HTML table; or\n"
     "write a table from CSV in the layout csv writes (as a spreadsheet saves it);\n"
     "csv and import with --codepage: the CSV is UTF-8, the game texts in that page;\n"
     "import with --codepage also reads UTF-16 (a spreadsheet's \"Unicode text\") and\n"
     "CSV that is not UTF-8 as bytes already in that page",
     {{"--codepage", OptionKind::kValue, "1252|1251",
       "with csv and import: the CSV is UTF-8, the game texts in this page"}}},
    {"game", GameVerb, "game [--prefix WINEPREFIX]",
     "print the game's data folder and version, tab-separated, as the registry names\n"
     "them (on Linux: a Wine prefix's, by default $WINEPREFIX or ~/.wine; on Windows:\n"
     "the machine's, --prefix not taken); exit 1 when the game is not found",
     kGameOptions},
    {"image",
     ImageVerb,
     "image FILE (--save BASE | --png BASE | --sheet OUT.png | --gif OUT.gif [--delay MS])...\n"
     "image --reskin ORIGINAL OUT (--png BASE | --sheet SHEET.png) [--flatten]",
     "decode a Creature or Layer file, write BASE_<frame name>.bmp (--save) or .png\n"
     "(--png: RGBA, the transparent colour at opacity 0) for each frame and print its type, frame\n"
     "count, width and height; --sheet: every frame in one PNG (rows of 16) and\n"
     "OUT.json with each frame's name, x, y, width and height; --gif: a looping\n"
     "animation, MS per frame (default 100); --reskin: the frames as --png or --sheet\n"
     "wrote them put back into a copy of ORIGINAL (same length, new palettes and pixels)",
     {{"--save", OptionKind::kValue, "BASE", "each frame as BASE_<frame name>.bmp"},
      {"--png", OptionKind::kValue, "BASE", "each frame as BASE_<frame name>.png (RGBA)"},
      {"--sheet", OptionKind::kValue, "OUT.png", "every frame in one PNG, with OUT.json"},
      {"--gif", OptionKind::kValue, "OUT.gif", "a looping animation"},
      {"--delay", OptionKind::kValue, "MS", "the GIF's time per frame (default 100)"},
      {"--reskin", OptionKind::kFlag, "", "put edited frames back into a copy of ORIGINAL"},
      {"--flatten", OptionKind::kFlag, "", "with --reskin: round nearly clear pixels"}}},
};

// Returns a pointer into the table, valid for the whole run, or null when no verb has that name.
const Verb* VerbNamed(std::string_view name) {
  for (const Verb& v : kVerbs)
    if (name == v.name) return &v;
  return nullptr;
}

// Each line of `text` with `lead` before it.
void PrintLines(std::FILE* to, const char* lead, std::string_view text) {
  // Empty text prints nothing, and a newline at the very end adds no blank line.
  while (!text.empty()) {
    // Without a further newline find returns npos, and the minimum turns that into the end of the
    // text. For "ab\ncd" the first round has end 2 and drops 3 characters; the second has end 2
    // again and drops the remaining 2, since remove_prefix must not go past the end.
    const size_t end = std::min(text.find('\n'), text.size());
    std::fprintf(to, "%s%.*s\n", lead, int(end), text.data());
    text.remove_prefix(std::min(end + 1, text.size()));
  }
}

// The forms of a verb as usage lines: "usage: vantrel-cli FORM", then "   or: ...".
void PrintForms(std::FILE* to, const Verb& v) {
  std::string_view forms = v.forms;
  const char* lead = "usage: vantrel-cli ";
  while (!forms.empty()) {
    const size_t end = std::min(forms.find('\n'), forms.size());
    // The view isn't terminated at the end of the form, so the length is passed along, as the int
    // that "%.*s" requires.
    std::fprintf(to, "%s%.*s\n", lead, int(end), forms.data());
    forms.remove_prefix(std::min(end + 1, forms.size()));
    // From the second form on, the line reads as an alternative to the first.
    lead = "   or: vantrel-cli ";
  }
}

// `VERB --help`: the verb's forms and what it does, on stdout.
int VerbHelp(const Verb& v) {
  PrintForms(stdout, v);
  std::printf("\n");
  PrintLines(stdout, "", v.description);
  if (!v.options.empty()) std::printf("\noptions:\n");
  for (const OptionSpec& o : v.options) {
    // Joined before printing so that the padding covers name and value together: "--jobs N" takes
    // 8 of the 22 columns. A flag has an empty value and gets no space after its name. Longer text
    // isn't cut; it pushes its help to the right.
    const std::string with_value = std::string(o.name) + (*o.value ? " " : "") + o.value;
    std::printf("  %-22s %s\n", with_value.c_str(), o.help);
  }
  return 0;
}

// Asked for help: --help or -h before any "--".
bool AsksForHelp(const Args& args) {
  // Looks at the bare arguments, without knowing which options take a value, so "list A.h4r --name
  // -h" asks for help too.
  for (const std::string& a : args) {
    if (a == "--") return false;
    if (a == "--help" || a == "-h") return true;
  }
  return false;
}

// The list of verbs follows the table, but the closing paragraphs are fixed text: a changed exit
// code has to be changed here by hand.
void Help(std::FILE* to) {
  std::fprintf(to,
               "vantrel-cli: command-line tool of the Vantrel modding tool set\n\n"
               "usage: vantrel-cli VERB ARGS... | vantrel-cli --version | vantrel-cli --help\n\nverbs:\n");
  for (const Verb& v : kVerbs) {
    PrintLines(to, "  ", v.forms);
    PrintLines(to, "      ", v.description);
  }
  std::fprintf(to,
               "\nA verb refuses options it does not know (exit 64); VERB --help prints its usage.\n"
               "After -- every argument is a file or name, even one that starts with '-'.\n"
               "list, verify, diff and preset show print one line per entry: a backslash, tab, CR or LF inside a\n"
               "field is written as \\\\, \\t, \\r or \\n.\n"
               "\ngzip and gunzip exit with the codec's result: 0 success, 1 source can't be opened,\n"
               "2 destination can't be opened, 101 read failed, 102 short write, 103 close failed;\n"
               "with --in-place, 3 when nothing was touched (gz.tmp left over, a read-only file, a\n"
               "failed move), else the codec's result (the original put back).\n"
               "list exits 2 when the archive can't be opened or is damaged; extract exits 1 when\n"
               "some entries failed (each named on stderr), 2 when the archive can't be opened or\n"
               "changed while it was being read.\n"
               "pack exits 1 when rows failed (each named on stderr), 2 when the output can't be created.\n"
               "verify exits 1 when an entry is bad, 2 when the archive can't be opened or its index\n"
               "is damaged; diff exits 1 when the archives differ, 2 on an error; update exits 1 when\n"
               "a file or a name to remove failed (the rest is applied), 2 when nothing was changed.\n"
               "Every verb exits 2 when memory runs out; after SIGINT or SIGTERM it removes its work\n"
               "files and exits 130 or 143.\n");
}

}  // namespace

// Returns the exit code for a wrong call, so that a caller can print the usage and leave in one
// statement. For a name not in the table it prints nothing and still returns 64.
int Usage(std::string_view verb) {
  if (const Verb* v = VerbNamed(verb)) PrintForms(stderr, *v);
  return 64;
}

// Copies the text, so the caller's string may be gone by the time a report is printed. Each call
// replaces the last one; a path longer than 4095 bytes is cut there, leaving room for the
// terminator.
void WorkingOn(const std::string& path) {
  const size_t n = std::min(path.size(), sizeof g_working_on - 1);
  std::memcpy(g_working_on, path.data(), n);
  g_working_on[n] = '\0';
}

}  // namespace vantrel::cli

int main(int argc, char** argv) {
  using namespace vantrel::cli;
#ifdef _WIN32
  // The arguments as UTF-16, turned into the UTF-8 the cores use for names:
  // the ANSI argv would lose every character outside the code page.
  std::vector<std::string> utf8_args;
  std::vector<char*> utf8_argv;
  // Sets argc to match the wide arguments. When it returns null, the argv that main was given
  // stays in use.
  if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &argc)) {
    for (int i = 0; i < argc; ++i) utf8_args.push_back(vantrel::PathText(std::filesystem::path(wide[i])));
    // The array and its strings are one block, so a single call frees them all.
    LocalFree(wide);
    // Taken only after utf8_args is complete: a vector that grows can move its strings, and
    // pointers collected earlier would dangle. Both vectors live until main returns, as argv
    // points into them from here on.
    for (std::string& a : utf8_args) utf8_argv.push_back(a.data());
    // Keeps the rule that argv[argc] is null.
    utf8_argv.push_back(nullptr);
    argv = utf8_argv.data();
  }
  SetConsoleOutputCP(CP_UTF8);  // names are printed as UTF-8: a console shows them as such
#endif
  // From malloc, to match the free in the handler.
  g_reserve = std::malloc(kReserveBytes);
  if (!g_reserve) {
    std::fprintf(stderr, "vantrel-cli: out of memory\n");
    return 2;
  }
  std::memset(g_reserve, 0, kReserveBytes);  // really held, not just promised
  // Installed once there is a reserve to give up, and before any verb's work can run out of
  // memory.
  std::set_new_handler(ReleaseReserveAndThrow);
  vantrel::KeepFreedMemory();
  // The count is tested first, so argv[1] isn't read when there is none. Help that was asked for
  // goes to stdout with exit code 0; a call without a verb gets the same text on stderr and 64.
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
    Help(argc < 2 ? stderr : stdout);
    return argc < 2 ? 64 : 0;
  }
  if (!std::strcmp(argv[1], "--version")) {
    std::printf("vantrel-cli %s\n", VANTREL_VERSION);
    return 0;
  }
  // Placed after the calls that only print, and before any verb can create work files.
  vantrel::RemoveScratchOnSignals();
  for (const Verb& v : kVerbs) {
    if (std::strcmp(argv[1], v.name) != 0) continue;
    // What follows the verb. argc is at least 2 here, so with nothing after the verb the range is
    // empty.
    const Args args(argv + 2, argv + argc);
    // Answered before parsing, so an unknown option or a missing value beside it doesn't stand in
    // the way of the help.
    if (AsksForHelp(args)) return VerbHelp(v);
    ParsedArgs parsed;
    // ParseArgs has already said on stderr what it refused; the verb's forms follow as the second
    // part of that report.
    if (!ParseArgs(args, v.options, parsed)) return Usage(v.name);
    try {
      return v.run(parsed);
    } catch (const std::bad_alloc&) {
      // Work files are gone with the unwinding; what was finished stays.
      std::fflush(stdout);
      // Puts no string together: the verb's name is a literal and the path lies in the fixed
      // buffer. Flushing stdout first lets the lines already printed come out ahead of the report.
      std::fprintf(stderr, "vantrel-cli %s: out of memory while working on %s\n", v.name,
                   g_working_on[0] ? g_working_on : "its arguments");
      return 2;
    } catch (const std::exception& e) {
      // A fault of this program, not of the input: said, never an abort.
      std::fflush(stdout);
      std::fprintf(stderr, "vantrel-cli %s: internal error while working on %s: %s\n", v.name,
                   g_working_on[0] ? g_working_on : "its arguments", e.what());
      return 2;
    } catch (...) {
      std::fflush(stdout);
      // For a thrown object that isn't a std::exception, so there is no text of its own to print.
      std::fprintf(stderr, "vantrel-cli %s: internal error while working on %s\n", v.name,
                   g_working_on[0] ? g_working_on : "its arguments");
      return 2;
    }
  }
  // Reached when no row matched, since a matching row returns on every path.
  std::fprintf(stderr, "vantrel-cli: unknown verb '%s' (see vantrel-cli --help)\n", argv[1]);
  return 64;
}
