// SPDX-License-Identifier: GPL-3.0-or-later
// The verbs of vantrel-cli and the stderr message sink they share.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "gametext.h"
#include "gzip/stream.h"
#include "platform/sinks.h"
#include "result.h"

namespace vantrel::cli {

using Args = std::vector<std::string>;

// Messages go to stderr, one line each.
class StderrSink final : public MessageSink {
 public:
  void Error(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  void Notice(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
};

// How a verb reports a core's result: every kept message on stderr, one line
// each, then "... and N more" for those not kept. The exit status follows the
// grade (ExitStatus: 0 ok or warning, 1 failed, 2 fatal).
void PrintMessages(const Result& result);

// Prints the usage lines of `verb` (its forms in the verb table) on stderr and
// returns 64, the exit status of a call that is not understood.
int Usage(std::string_view verb);

// An option a verb takes: a flag ("--fast"), one with a value ("--jobs N"),
// or one that takes every argument after it that is not an option, up to
// "--" ("--remove NAME..."). `value` names the value in the help, `help` says
// what the option does.
enum class OptionKind { kFlag, kValue, kRest };
struct OptionSpec {
  const char* name;
  OptionKind kind;
  const char* value;
  const char* help;
};

// A verb's arguments split by its options: each option given with its value
// ("" for a flag), the arguments a kRest option took, the operands.
struct ParsedArgs {
  std::map<std::string, std::string> options;
  std::map<std::string, Args> rests;
  Args operands;
  bool Has(const std::string& name) const { return options.count(name) != 0; }
  // An option's value ("" when it is not given, or a flag).
  const std::string& Option(const std::string& name) const;
  // The arguments a kRest option took (none when it is not given).
  const Args& Rest(const std::string& name) const;
};
// One parser for every verb, from its options in the verb table. Anything
// else that starts with '-' (but "-" alone) is an unknown option: false, with
// "vantrel-cli: unknown option '...'" on stderr; so is an option without its
// value. After "--" every argument is an operand.
bool ParseArgs(const Args& args, const std::vector<OptionSpec>& options, ParsedArgs& out);

// The value of --jobs: a whole number from 1 to 256, or 0 (one per core)
// when the option is absent; false, with a line on stderr, when it is neither.
bool JobsOption(const ParsedArgs& args, int& jobs);

// How to deflate: --level 0..9 (zlib's; 6 when absent), --fast or --best
// (libdeflate's levels 4 and 12), one of them; false, with a line on stderr,
// for anything else.
bool CompressionOption(const ParsedArgs& args, Compression& compression);

// The object names' code page for verbs that turn names into file names and
// back: --codepage 1252|1251, else the workspace's (its vantrel.ini), else
// 1252. False, with a line on stderr, for another value.
bool NamesCodePage(const ParsedArgs& args, const std::string& workspace, CodePage& page);

// A cell as one field of a tab-separated line: backslash, tab, CR and LF
// written as \\, \t, \r and \n, so every entry keeps one line.
std::string EscapeField(const std::string& text);

// The file a verb works on, for the out-of-memory message.
void WorkingOn(const std::string& path);

int GzipVerb(const ParsedArgs& args);
int GunzipVerb(const ParsedArgs& args);
int ListVerb(const ParsedArgs& args);
int ExtractVerb(const ParsedArgs& args);
int VerifyVerb(const ParsedArgs& args);
int DiffVerb(const ParsedArgs& args);
int UpdateVerb(const ParsedArgs& args);
int PackVerb(const ParsedArgs& args);
int PresetVerb(const ParsedArgs& args);
int TableVerb(const ParsedArgs& args);
int ImageVerb(const ParsedArgs& args);
int GameVerb(const ParsedArgs& args);

}  // namespace vantrel::cli
