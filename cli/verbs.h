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

// A verb's arguments split into options and operands. `with_value` lists the
// options that take a value ("--type"). Anything else that starts with '-'
// (but "-" alone) is an unknown option, and the verb refuses it; after "--"
// every argument is an operand.
struct ParsedArgs {
  std::map<std::string, std::string> options;
  Args operands;
  bool Has(const std::string& name) const { return options.count(name) != 0; }
};
// `flags` lists the options that take no value ("--in-place").
bool ParseArgs(const Args& args, const std::vector<std::string>& with_value, ParsedArgs& out,
               const std::vector<std::string>& flags = {});

// The value of --jobs: a whole number from 1 to 256, or 0 (one per core)
// when the option is absent; false, with a line on stderr, when it is neither.
bool JobsOption(const ParsedArgs& args, int& jobs);

// How to deflate: --level 0..9 (zlib's; 6 when absent) or --fast (ISA-L's
// deflate), not both; false, with a line on stderr, for anything else.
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

int GzipVerb(const Args& args);
int GunzipVerb(const Args& args);
int ListVerb(const Args& args);
int ExtractVerb(const Args& args);
int VerifyVerb(const Args& args);
int DiffVerb(const Args& args);
int UpdateVerb(const Args& args);
int PackVerb(const Args& args);
int PresetVerb(const Args& args);
int TableVerb(const Args& args);
int ImageVerb(const Args& args);
int GameVerb(const Args& args);

}  // namespace vantrel::cli
