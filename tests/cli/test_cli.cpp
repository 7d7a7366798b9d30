// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's own documentation: --help and VERB --help print from the
// verb table, and the manual page and the bash completion name every verb and
// option it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "testsupport.h"

using namespace vantrel::test;

namespace {

// The verbs of `vantrel-cli --help`, each with the options its forms name.
std::map<std::string, std::set<std::string>> VerbsOfHelp() {
  const RunResult help = RunProgram({Cli(), "--help"});
  EXPECT_EQ(help.status, 0);
  std::map<std::string, std::set<std::string>> verbs;
  std::istringstream lines(help.out.substr(help.out.find("verbs:\n") + 7));
  std::string line;
  const std::regex form("^  ([a-z]+)( .*)?$"), option("--[a-z][a-z-]*");
  std::smatch m;
  while (std::getline(lines, line) && !line.empty()) {
    if (!std::regex_match(line, m, form)) continue;
    std::set<std::string>& options = verbs[m[1]];
    const std::string rest = m[2];
    for (std::sregex_iterator it(rest.begin(), rest.end(), option), end; it != end; ++it) options.insert(it->str());
  }
  return verbs;
}

}  // namespace

TEST(CliUsage, EveryVerbHasHelpAndUsage) {
  const auto verbs = VerbsOfHelp();
  ASSERT_GE(verbs.size(), 12u);
  for (const auto& [verb, options] : verbs) {
    const RunResult help = RunProgram({Cli(), verb, "--help"});
    EXPECT_EQ(help.status, 0) << verb << ": " << help.err;
    EXPECT_EQ(help.out.rfind("usage: vantrel-cli " + verb, 0), 0u) << help.out;
    // Its options section lists exactly the options its forms name, each with what it does.
    const size_t section = help.out.find("\noptions:\n");
    std::set<std::string> listed;
    if (section != std::string::npos) {
      std::istringstream lines(help.out.substr(section + 10));
      std::smatch m;
      for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(std::regex_match(line, m, std::regex("  (--[a-z-]+)( [^ ]+)? +[a-zA-Z].*")))
            << verb << ": " << line;
        listed.insert(m[1]);
      }
    }
    EXPECT_EQ(listed, options) << verb;
    // A call that is not understood prints the same usage lines on stderr.
    const RunResult wrong = RunProgram({Cli(), verb, "--no-such-option"});
    EXPECT_EQ(wrong.status, 64) << verb;
    EXPECT_NE(wrong.err.find(help.out.substr(0, help.out.find('\n'))), std::string::npos) << wrong.err;
  }
  // After "--", --help is a file name like any other.
  const RunResult file = RunProgram({Cli(), "verify", "--", "--help"});
  EXPECT_EQ(file.status, 2) << file.out;
}

TEST(CliUsage, EveryVerbRefusesAnOptionItDoesNotKnow) {
  TempDir d;
  WriteAll(d / "f", "x");
  const std::vector<std::vector<std::string>> calls = {
      {"pack", d / "out", "--bogus", d / "f"},
      {"pack", d / "out", d / "f", "--preset"},
      {"list", d / "a.h4r", "--kind", "sound"},
      {"extract", d / "a.h4r", "-v"},
      {"gzip", "--quick", d / "f", d / "g"},
      {"gunzip", d / "f", d / "g", "--keep"},
      {"table", "resave", "--cp", "1251", d / "f", d / "g"},
      {"image", d / "f", "--save", d / "b", "--all"},
      {"preset", "show", "--raw", d / "f"},
      {"preset", "save", d / "l.set", "--all", d / "f"},
      {"update", d / "a.h4r", "--bogus", d / "f"},
      {"update", d / "a.h4r", d / "f", "--remove", "x", "--keep"},
      {"gunzip", d / "f", d / "g", "--level", "9"},
  };
  for (const auto& call : calls) {
    std::vector<std::string> argv = {Cli()};
    argv.insert(argv.end(), call.begin(), call.end());
    const RunResult r = RunProgram(argv);
    EXPECT_EQ(r.status, 64) << call[0] << " " << call[2];
    EXPECT_NE(r.err.find("usage: vantrel-cli " + call[0]), std::string::npos) << r.err;
    // The option refused is named, the same way by every verb.
    const auto bad = std::find_if(call.begin() + 1, call.end(), [](const std::string& a) {
      return a.rfind("-", 0) == 0 && a != "--preset" && a != "--save" && a != "--remove" && a != "--cp";
    });
    if (bad != call.end()) {
      EXPECT_NE(r.err.find("unknown option '" + *bad + "'"), std::string::npos) << call[0] << ": " << r.err;
    }
  }
  EXPECT_FALSE(Exists(d / "out.h4r"));
  EXPECT_FALSE(Exists(d / "g"));
  // After "--", a name that starts with a dash is a file.
  WriteAll(d / "-table.dash", "dash");
  const RunResult r =
      RunProgram({"/bin/sh", "-c", "cd " + d.path().string() + " && " + Cli() + " pack out -- -table.dash"});
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(CliUsage, ManualPageCompletionAndReadmeNameEveryVerbAndOption) {
  const auto verbs = VerbsOfHelp();
  std::string manual = ReadAll(std::string(VANTREL_SOURCE_DIR) + "/data/vantrel-cli.1");
  // Roff writes a dash as \-.
  for (size_t at; (at = manual.find("\\-")) != std::string::npos;) manual.erase(at, 1);
  const std::string completion = ReadAll(std::string(VANTREL_SOURCE_DIR) + "/data/vantrel-cli.bash-completion");
  const std::string readme = ReadAll(std::string(VANTREL_SOURCE_DIR) + "/README.md");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(completion, m, std::regex("-W \"([a-z ]+) --help --version\"")));
  std::set<std::string> completed_verbs;
  std::istringstream words(m[1].str());
  for (std::string w; words >> w;) completed_verbs.insert(w);
  for (const auto& [verb, options] : verbs) {
    EXPECT_TRUE(std::regex_search(manual, std::regex("\\n\\.B[IR]? \"?" + verb + "[ \"]"))) << verb;
    EXPECT_TRUE(completed_verbs.count(verb)) << verb;
    EXPECT_NE(readme.find("`vantrel-cli " + verb + " "), std::string::npos) << "README lacks " << verb;
    // The completion's options for this verb: its case line, "VERB) options=..." or "a | VERB) ...".
    std::smatch c;
    const bool has_case =
        std::regex_search(completion, c, std::regex("[ |]" + verb + "(?: \\| [a-z]+)?\\) options=\"([^\"]*)\""));
    for (const std::string& o : options) {
      EXPECT_NE(manual.find(o), std::string::npos) << "manual page lacks " << verb << " " << o;
      EXPECT_NE(readme.find(o), std::string::npos) << "README lacks " << verb << " " << o;
      EXPECT_TRUE(has_case && c[1].str().find(o) != std::string::npos) << "completion lacks " << verb << " " << o;
    }
  }
}

namespace {
// Runs `args` with stderr (and stdout, with `stdout_too`) on a pseudo-terminal
// of `columns` columns from python3's pty; hands back what was written there
// as `out`, and the exit status.
RunResult OnTerminal(std::vector<std::string> args, bool stdout_too = false, int columns = 80) {
  const std::string script =
      "import fcntl, os, pty, struct, subprocess, sys, termios\n"
      "m, s = pty.openpty()\n"
      "fcntl.ioctl(s, termios.TIOCSWINSZ, struct.pack('HHHH', 24, " +
      std::to_string(columns) +
      ", 0, 0))\n"
      "p = subprocess.Popen(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=" +
      std::string(stdout_too ? "s" : "subprocess.DEVNULL") +
      ", stderr=s)\n"
      "os.close(s)\n"
      "out = b''\n"
      "while True:\n"
      "    try:\n"
      "        d = os.read(m, 65536)\n"
      "    except OSError:\n"
      "        break\n"
      "    if not d:\n"
      "        break\n"
      "    out += d\n"
      "sys.stdout.buffer.write(out)\n"
      "sys.exit(p.wait())\n";
  args.insert(args.begin(), {"python3", "-c", script});
  return RunProgram(args);
}
}  // namespace

// On a terminal a long run keeps one line on stderr, cleared before the
// summary; through a pipe (scripts, these tests) and with --quiet, none of it.
TEST(CliProgress, ALineOnATerminalOnly) {
  TempDir d;
  std::vector<std::string> pack = {Cli(), "pack", d / "a"};
  for (int i = 0; i < 30; ++i) {
    WriteAll(d / ("table.t" + std::to_string(i)), TextBytes(2000, uint32_t(i)));
    pack.push_back(d / ("table.t" + std::to_string(i)));
  }
  const auto run = [&](const std::vector<std::string>& args, bool terminal) {
    return terminal ? OnTerminal(args) : RunProgram(args);
  };
  for (const bool quiet : {false, true}) {
    std::vector<std::string> p = pack, x = {Cli(), "extract", d / "a.h4r", "--workspace", d.path().string()},
                             v = {Cli(), "verify", d / "a.h4r"};
    for (std::vector<std::string>* c : {&p, &x, &v})
      if (quiet) c->push_back("--quiet");
    for (const auto& [args, line] : {std::pair{p, "pack: 30 of 30 files"}, std::pair{x, "extract: 30 of 30 entries"},
                                     std::pair{v, "verify: 30 of 30 entries"}}) {
      const RunResult shown = run(args, true);
      ASSERT_EQ(shown.status, 0) << args[1] << ": " << shown.out;
      if (quiet) {
        EXPECT_EQ(shown.out.find('\x1b'), std::string::npos) << args[1] << ": " << shown.out;
      } else {
        // Drawn, then cleared ("\r" and erase to the end of the line) before the summary.
        const size_t at = shown.out.find(line);
        EXPECT_NE(at, std::string::npos) << args[1] << ": " << shown.out;
        EXPECT_NE(shown.out.find("\r\x1b[K", at), std::string::npos) << args[1] << ": " << shown.out;
      }
      const RunResult piped = run(args, false);
      EXPECT_EQ(piped.status, 0);
      EXPECT_EQ(piped.err.find('\x1b'), std::string::npos) << args[1] << ": " << piped.err;
      EXPECT_EQ(piped.err.find(line), std::string::npos) << args[1];
    }
  }
}

// Names from an archive never reach a terminal raw: an OSC title sequence,
// clear-screen, BEL, backspace and DEL in entry names come out as \xHH in
// list, verify, diff and extract (its failure lines on stderr too), on a
// terminal and through a pipe; the TSV escapes stay as documented.
TEST(CliTerminal, ControlBytesInNamesAreEscaped) {
  TempDir d;
  std::string bad = GzipBytes("x");
  bad[bad.size() - 8] ^= 0x55;  // a damaged member: verify and extract name the entry
  const std::string archive = d / "evil.h4r";
  WriteAll(archive, ArchiveBuilder()
                        .Data("table.\x1b]0;pwned\x07.h4d", bad, 1, "dev\\")
                        .Data("table.\x1b[2J\x08\x7f.h4d", bad, 1, "dev\\")
                        .Data("table.tab\there.h4d", GzipBytes("ok"), 2, "dev\\")
                        .Build());
  WriteAll(d / "empty.h4r", ArchiveBuilder().Data("table.other.h4d", GzipBytes("o"), 1, "dev\\").Build());
  const std::vector<std::vector<std::string>> runs = {
      {Cli(), "list", archive},
      {Cli(), "list", archive, "--name", "table"},
      {Cli(), "verify", archive, "--quiet"},
      {Cli(), "diff", d / "empty.h4r", archive},
      {Cli(), "extract", archive, "--workspace", d / "ws", "--quiet"},
  };
  for (const auto& args : runs) {
    const RunResult shown = OnTerminal(args, true), piped = RunProgram(args);
    for (const std::string& text : {shown.out, piped.out, piped.err})
      for (const char c : {'\x1b', '\x07', '\x08', '\x7f'})
        EXPECT_EQ(text.find(c), std::string::npos) << args[1] << " wrote byte " << int(c) << ": " << text;
    EXPECT_NE((shown.out + piped.out + piped.err).find("\\x1b"), std::string::npos) << args[1];
  }
  // The documented TSV escapes: a tab in a name is "\t".
  EXPECT_NE(RunProgram({Cli(), "list", archive}).out.find("table.tab\\there"), std::string::npos);
  EXPECT_NE(RunProgram({Cli(), "list", archive}).out.find("table.\\x1b]0;pwned\\x07"), std::string::npos);
}

// Bytes after an entry's gzip member (tape padding, junk) are not the entry:
// extract writes the member's own bytes and names the entry with the count,
// as verify does, and ends with 1.
TEST(CliExtract, BytesAfterTheMemberAreLeftOutAndNamed) {
  const struct {
    const char* name;
    std::string after;
  } cases[] = {{"tape padding", std::string(512, '\0')}, {"junk", "JUNK"}};
  for (const auto& c : cases) {
    TempDir d;
    const std::string archive = d / "a.h4r";
    WriteAll(archive, ArchiveBuilder().Data("table.abc.h4d", GzipBytes("abc") + c.after, 3, "dev\\").Build());
    const RunResult verified = RunProgram({Cli(), "verify", archive});
    EXPECT_EQ(verified.status, 1) << c.name;
    EXPECT_NE(verified.out.find(std::to_string(c.after.size()) + " bytes follow the gzip member"), std::string::npos)
        << c.name << verified.out;
    const RunResult extracted = RunProgram({Cli(), "extract", archive, "--workspace", d / "ws"});
    EXPECT_EQ(extracted.status, 1) << c.name << extracted.err;
    EXPECT_NE(extracted.err.find("table.abc: " + std::to_string(c.after.size()) + " bytes follow the gzip member"),
              std::string::npos)
        << c.name << extracted.err;
    EXPECT_EQ(ReadAll(d / "ws/extracted/table/table.abc"), "abc") << c.name;
  }
}

// The progress line fits the terminal: on one 10 columns wide no line drawn
// is wider (a wrapped line would leave rows behind at each redraw); with
// names given, extract counts the entries asked for.
TEST(CliProgress, TheLineFitsTheTerminalAndCountsTheNamesAsked) {
  TempDir d;
  std::vector<std::string> pack = {Cli(), "pack", d / "a"};
  for (int i = 0; i < 40; ++i) {
    WriteAll(d / ("table.t" + std::to_string(i)), TextBytes(4000, uint32_t(i)));
    pack.push_back(d / ("table.t" + std::to_string(i)));
  }
  ASSERT_EQ(RunProgram(pack).status, 0);
  const RunResult narrow = OnTerminal({Cli(), "verify", d / "a.h4r"}, false, 10);
  ASSERT_EQ(narrow.status, 0) << narrow.out;
  ASSERT_NE(narrow.out.find("\rverify: "), std::string::npos) << narrow.out;  // drawn, cut to its first columns
  // Each line drawn: from a "\r" to the erase that ends it.
  for (size_t at = narrow.out.find('\r'); at != std::string::npos; at = narrow.out.find('\r', at + 1)) {
    const size_t end = narrow.out.find("\x1b[K", at);
    if (end == std::string::npos) break;
    EXPECT_LE(end - at - 1, 9u) << narrow.out.substr(at + 1, end - at - 1);
  }
  const RunResult named =
      OnTerminal({Cli(), "extract", d / "a.h4r", "--workspace", d / "ws", "table.t3", "table.t7"}, false, 120);
  EXPECT_EQ(named.status, 0) << named.out;
  EXPECT_NE(named.out.find("extract: 2 of 2 entries"), std::string::npos) << named.out;
  EXPECT_EQ(named.out.find("of 40 entries"), std::string::npos) << named.out;
}
