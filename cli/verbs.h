// The verbs of vantrel-cli and the stderr message sink they share.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/sinks.h"

namespace vantrel::cli {

using Args = std::vector<std::string>;

// Messages go to stderr, one line each.
class StderrSink final : public MessageSink {
 public:
  void Error(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  void Notice(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
};

int Usage(const char* verb_usage);  // prints "usage: ..." and returns 64

int GzipVerb(const Args& args);
int GunzipVerb(const Args& args);
int ListVerb(const Args& args);
int ExtractVerb(const Args& args);
int PackVerb(const Args& args);
int PresetVerb(const Args& args);
int TableVerb(const Args& args);
int ImageVerb(const Args& args);

}  // namespace vantrel::cli
