// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a shared library, looking up an export by name, and unloading it
// (dlopen/dlsym/dlclose; LoadLibrary/GetProcAddress/FreeLibrary on Windows).
#pragma once

#include <memory>
#include <string>

namespace vantrel {

class Library {
 public:
  // The library at `path`, or nullptr with `error` saying why.
  static std::unique_ptr<Library> Load(const std::string& path, std::string& error);
  ~Library();  // unloads
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  void* Symbol(const char* name) const;
  // True when the library at `path` is still mapped into the process.
  static bool IsLoaded(const std::string& path);

 private:
  explicit Library(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace vantrel
