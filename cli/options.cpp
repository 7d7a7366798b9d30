// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's options: one parser for every verb, and the values that
// several verbs take (--jobs, --level/--fast/--best, --codepage).
#include <algorithm>
#include <cstdio>

#include "text.h"
#include "verbs.h"

namespace vantrel::cli {

// ParseArgs sorts a verb's arguments into operands, options and the lists behind rest options; the
// functions after it turn the option texts into values. A number or code page is therefore checked
// when it is read, not while parsing. Each refusal prints its reason on stderr and returns false.
// Option and Rest answer a missing name with a shared empty object, and as a flag is stored as
// empty text too, the readers ask Has first.
const std::string& ParsedArgs::Option(const std::string& name) const {
  static const std::string none;
  const auto at = options.find(name);
  return at == options.end() ? none : at->second;
}

const Args& ParsedArgs::Rest(const std::string& name) const {
  static const Args none;
  const auto at = rests.find(name);
  return at == rests.end() ? none : at->second;
}

// One pass from left to right. With --remove as a rest option, "A.h4r --remove x y -- f" gives the
// operands A.h4r and f, and the list x, y. After a refusal, out holds what was parsed up to there.
bool ParseArgs(const Args& args, const std::vector<OptionSpec>& options, ParsedArgs& out) {
  bool options_done = false;
  Args* rest = nullptr;  // where the arguments after a kRest option go
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An empty argument or a lone "-" is too short for an option and counts as an operand.
    if (options_done || a.size() < 2 || a[0] != '-') {
      (rest ? *rest : out.operands).push_back(a);
      continue;
    }
    if (a == "--") {
      options_done = true;
      rest = nullptr;
      continue;
    }
    const auto spec = std::find_if(options.begin(), options.end(), [&](const OptionSpec& o) { return a == o.name; });
    if (spec == options.end()) {
      std::fprintf(stderr, "vantrel-cli: unknown option '%s'\n", a.c_str());
      return false;
    }
    switch (spec->kind) {
      case OptionKind::kFlag: out.options[a] = ""; break;
      case OptionKind::kRest:
        out.options[a] = "";
        // Later flags don't end the list: in "--remove x --quiet y" both x and y belong to it.
        rest = &out.rests[a];
        break;
      case OptionKind::kValue:
        if (i + 1 >= args.size()) {
          std::fprintf(stderr, "vantrel-cli: option '%s' needs a value\n", a.c_str());
          return false;
        }
        // Takes the next argument even if it starts with '-'. When an option is repeated, the last
        // value stays.
        out.options[a] = args[++i];
        break;
    }
  }
  return true;
}

bool JobsOption(const ParsedArgs& args, int& jobs) {
  // 0 tells the caller that no number was given.
  jobs = 0;
  if (!args.Has("--jobs")) return true;
  const std::string& text = args.Option("--jobs");
  const auto n = ParseI64(text);
  // The digit test refuses a sign, as in "+4", whatever ParseI64 makes of it.
  if (!n || *n < 1 || *n > 256 || text.find_first_not_of("0123456789") != std::string::npos) {
    std::fprintf(stderr, "--jobs %s: give a whole number from 1 to 256\n", text.c_str());
    return false;
  }
  jobs = int(*n);
  return true;
}

bool CompressionOption(const ParsedArgs& args, Compression& compression) {
  compression = {};
  if (int(args.Has("--fast")) + int(args.Has("--best")) + int(args.Has("--level")) > 1) {
    std::fprintf(stderr, "--level, --fast and --best: give one of them\n");
    return false;
  }
  compression.fast = args.Has("--fast");
  compression.best = args.Has("--best");
  if (!args.Has("--level")) return true;
  const std::string& text = args.Option("--level");
  // Exactly one digit, so "10" and "05" are both refused.
  if (text.size() != 1 || text[0] < '0' || text[0] > '9') {
    std::fprintf(stderr, "--level %s: give a whole number from 0 to 9\n", text.c_str());
    return false;
  }
  compression.level = text[0] - '0';
  return true;
}

bool NamesCodePage(const ParsedArgs& args, const std::string& workspace, CodePage& page) {
  if (!args.Has("--codepage")) {
    // The workspace's settings file is read only when no page is given.
    std::string warning;
    // A warning doesn't stop the run: the page returned with it is used.
    page = WorkspaceCodePage(workspace, &warning);
    if (!warning.empty()) std::fprintf(stderr, "warning: %s\n", warning.c_str());
    return true;
  }
  const auto chosen = ParseCodePage(args.Option("--codepage"));
  if (!chosen) {
    std::fprintf(stderr, "--codepage %s: give 1252 (Western) or 1251 (Cyrillic)\n", args.Option("--codepage").c_str());
    return false;
  }
  page = *chosen;
  return true;
}

}  // namespace vantrel::cli
