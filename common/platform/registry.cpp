// SPDX-License-Identifier: GPL-3.0-or-later
// Where the game is installed: the registry value of its installer, read from
// the Windows registry or, on Linux, from a Wine prefix's system.reg.
#include "platform/registry.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/files.h"
#include "text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vantrel {

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Only ASCII letters are folded; other bytes must be identical, so two UTF-8 names differing in
// the case of an accented letter do not match.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = LowerAscii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes system.reg escapes in a quoted text starting after its opening quote.
// `pos` ends after the closing quote; nothing when the quote is not closed.
std::optional<std::string> Unquote(std::string_view line, size_t& pos) {
  std::string out;
  std::u16string units;  // \x escapes are UTF-16 code units
  // Units are collected until something other than a \x escape follows, because a surrogate pair
  // takes two escapes: \xd83d\xde00 must be converted together to give one character.
  auto flush_units = [&] {
    out += Utf16ToUtf8(units);
    units.clear();
  };
  while (pos < line.size()) {
    char c = line[pos++];
    if (c == '"') {
      flush_units();
      return out;
    }
    // A backslash that is the last character of the line also lands here and is kept as it is; the
    // loop then ends without a closing quote.
    if (c != '\\' || pos >= line.size()) {
      flush_units();
      out += c;
      continue;
    }
    char e = line[pos++];
    if (e == 'x') {
      uint32_t v = 0;
      int digits = 0;
      // Stops at four digits, so the value fits one UTF-16 unit, or earlier at a non-hex
      // character: \xe9t gives U+00E9 and leaves the t as ordinary text.
      while (pos < line.size() && digits < 4 && HexDigit(line[pos]) >= 0)
        v = v * 16 + uint32_t(HexDigit(line[pos++])), ++digits;
      units.push_back(char16_t(v));
      continue;
    }
    flush_units();
    switch (e) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '0': out += '\0'; break;
      default: out += e; break;  // \\ and \" and anything else literal
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ReadWineRegString(std::string_view reg, std::string_view key, std::string_view name) {
  // Key lines look like: [Software\\New World Computing\\...\\1.0] 1234567890
  std::string wanted_key;
  // Section lines are compared without being unescaped, so the wanted key is escaped instead: A\B
  // becomes A\\B.
  for (char c : key) {
    wanted_key += c;
    if (c == '\\') wanted_key += '\\';
  }
  bool in_key = false;
  size_t start = 0;
  while (start < reg.size()) {
    size_t end = reg.find('\n', start);
    // A last line without a newline ends at the end of the text; start then passes the size and
    // the loop stops.
    if (end == std::string_view::npos) end = reg.size();
    std::string_view line = reg.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line.front() == '[') {
      const size_t close = line.find(']');
      // Each section line sets the flag afresh, so values count only under the nearest header
      // above them. The number after the bracket is ignored.
      in_key = close != std::string_view::npos && EqualNoCase(line.substr(1, close - 1), wanted_key);
      continue;
    }
    if (!in_key || line.empty() || line.front() != '"') continue;
    // Starts past the opening quote; Unquote leaves pos just after the closing one, where the
    // equals sign must stand.
    size_t pos = 1;
    auto value_name = Unquote(line, pos);
    if (!value_name || !EqualNoCase(*value_name, name)) continue;
    if (pos >= line.size() || line[pos] != '=') continue;
    ++pos;
    // Plain strings are "text"; expandable ones str(2):"text".
    if (line.substr(pos, 7) == "str(2):") pos += 7;
    // The name has been found, so data of another type ends the search instead of moving on to
    // later lines.
    if (pos >= line.size() || line[pos] != '"') return std::nullopt;  // not a string value
    ++pos;
    return Unquote(line, pos);
  }
  return std::nullopt;
}

std::filesystem::path ResolveNoCase(const std::filesystem::path& folder, const std::string& name) {
  std::error_code ec;
  const auto exact = folder / name;
  if (std::filesystem::exists(exact, ec)) return exact;
  // The error_code forms keep an unreadable or missing folder from throwing; the loop just ends
  // and the exact path is returned. If several entries differ only in case, directory order
  // decides.
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    if (EqualNoCase(it->path().filename().string(), name)) return it->path();
  }
  return exact;
}

std::optional<std::filesystem::path> MapWindowsPath(const std::filesystem::path& prefix, std::string_view win) {
  // A drive letter and colon are required, so relative and \\server\share paths give nothing.
  if (win.size() < 2 || win[1] != ':') return std::nullopt;
  const char letter = LowerAscii(win[0]);
  if (letter < 'a' || letter > 'z') return std::nullopt;
  std::error_code ec;
  std::filesystem::path root = prefix / "dosdevices" / (std::string(1, letter) + ":");
  if (!std::filesystem::exists(root, ec)) {
    if (letter != 'c') return std::nullopt;
    root = prefix / "drive_c";
  }
  std::filesystem::path out = root;
  std::string_view rest = win.substr(2);
  while (!rest.empty()) {
    const size_t sep = rest.find_first_of("\\/");
    const std::string part(rest.substr(0, sep));
    rest = sep == std::string_view::npos ? std::string_view() : rest.substr(sep + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Parent steps stop at the drive's root, so C:\..\Games maps to Games directly under it.
      if (out != root) out = out.parent_path();
      continue;
    }
    out = ResolveNoCase(out, part);
  }
  return out;
}

std::filesystem::path WineGameRegistry::DefaultPrefix() {
  // An empty WINEPREFIX counts as unset.
  if (const char* p = std::getenv("WINEPREFIX"); p && *p) return p;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : "/") / ".wine";
}

std::optional<std::filesystem::path> WineGameRegistry::InstallFolder() {
  std::ifstream in(prefix_ / "system.reg", std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  const std::string reg = ss.str();
  std::string key(kGameRegistryKey);
  auto value = ReadWineRegString(reg, key, kGameRegistryValue);
  if (!value) {
    // 32-bit programs on a 64-bit prefix keep their keys under Wow6432Node.
    const std::string wow = "SOFTWARE\\Wow6432Node\\" + key.substr(std::string_view("SOFTWARE\\").size());
    value = ReadWineRegString(reg, wow, kGameRegistryValue);
  }
  if (!value || value->empty()) return std::nullopt;
  return MapWindowsPath(prefix_, *value);
}

#ifdef _WIN32
namespace {
class WindowsGameRegistry final : public GameRegistry {
 public:
  // The installer is a 32-bit program: on 64-bit Windows its key is in the
  // 32-bit view (Wow6432Node), which a 64-bit program asks for by name.
  std::optional<std::filesystem::path> InstallFolder() override {
    // The program's own view is tried first, and the 32-bit one only if that yields no usable
    // folder.
    for (const REGSAM view : {REGSAM(0), REGSAM(KEY_WOW64_32KEY)}) {
      if (auto folder = Read(view)) return folder;
    }
    return std::nullopt;
  }

 private:
  static std::optional<std::filesystem::path> Read(REGSAM view) {
    const std::wstring key = ToPath(std::string(kGameRegistryKey)).wstring();
    const std::wstring value = ToPath(std::string(kGameRegistryValue)).wstring();
    HKEY h;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | view, &h) != ERROR_SUCCESS) return std::nullopt;
    std::wstring buf(1024, L'\0');
    // Sizes are in bytes here, not characters. One character is held back, so the 1024-character
    // buffer offers 1023, or 2046 bytes.
    DWORD type = 0, size = DWORD((buf.size() - 1) * sizeof(wchar_t));
    LSTATUS rc = RegQueryValueExW(h, value.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size);
    // The failed call has put the needed byte count in size: 3000 bytes give a buffer of 1502
    // characters. From 1 MiB up there is no second try and the error stands.
    if (rc == ERROR_MORE_DATA && size < (1u << 20)) {  // a longer path: once more with room for it
      buf.assign(size / sizeof(wchar_t) + 2, L'\0');
      size = DWORD((buf.size() - 1) * sizeof(wchar_t));
      rc = RegQueryValueExW(h, value.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size);
    }
    // Closed before the outcome is judged, so the returns below need no cleanup.
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
    buf.resize(size / sizeof(wchar_t));
    while (!buf.empty() && buf.back() == L'\0') buf.pop_back();  // the stored terminator, if any
    if (buf.empty()) return std::nullopt;
    return std::filesystem::path(buf);
  }
};
}  // namespace
std::unique_ptr<GameRegistry> SystemGameRegistry() { return std::make_unique<WindowsGameRegistry>(); }
#else
std::unique_ptr<GameRegistry> SystemGameRegistry() {
  return std::make_unique<WineGameRegistry>(WineGameRegistry::DefaultPrefix());
}
#endif

}  // namespace vantrel
