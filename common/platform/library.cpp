// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a shared library, looking up an export by name, and unloading it
// (dlopen/dlsym/dlclose; LoadLibrary/GetProcAddress/FreeLibrary on Windows).
#include "platform/library.h"

#include "platform/files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace vantrel {

#ifdef _WIN32
std::unique_ptr<Library> Library::Load(const std::string& path, std::string& error) {
  HMODULE h = LoadLibraryW(ToPath(path).c_str());
  if (!h) {
    error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  return std::unique_ptr<Library>(new Library(h));
}
Library::~Library() { FreeLibrary(static_cast<HMODULE>(handle_)); }
void* Library::Symbol(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}
bool Library::IsLoaded(const std::string& path) { return GetModuleHandleW(ToPath(path).c_str()) != nullptr; }
#else
std::unique_ptr<Library> Library::Load(const std::string& path, std::string& error) {
  // A name without a slash would be searched for on the library path: never
  // load anything but the file named.
  const std::string exact = path.find('/') == std::string::npos ? "./" + path : path;
  dlerror();
  void* h = dlopen(exact.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* why = dlerror();
    error = why ? why : ("cannot load " + path);
    return nullptr;
  }
  return std::unique_ptr<Library>(new Library(h));
}
Library::~Library() { dlclose(handle_); }
void* Library::Symbol(const char* name) const { return dlsym(handle_, name); }
bool Library::IsLoaded(const std::string& path) {
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!h) return false;
  dlclose(h);
  return true;
}
#endif

}  // namespace vantrel
