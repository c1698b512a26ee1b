// make_language_file SCRIPT OUTPUT: makes the language file (a resource-only
// DLL) from a resource script of string tables. Exit code 0 when it is
// written, 1 with a line on standard error when not.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "make_language_file/resource_dll.h"
#include "make_language_file/resource_script.h"

int main(int argc, char** argv) {
  using nejvetsi::language_file::ParseResourceScript;
  using nejvetsi::language_file::WriteResourceDll;
  if (argc != 3) {
    std::cerr << "usage: make_language_file SCRIPT.rc OUTPUT\n";
    return 1;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  const std::string script(std::istreambuf_iterator<char>(in), {});
  const auto result = ParseResourceScript(script);
  if (!result.error.empty()) {
    std::cerr << argv[1] << ":" << result.error << "\n";
    return 1;
  }
  const std::vector<uint8_t> dll = WriteResourceDll(result.tables);
  // Written whole or not at all: a build that stops half-way leaves no file
  // that looks made.
  const std::string partial = std::string(argv[2]) + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(dll.data()),
              static_cast<std::streamsize>(dll.size()));
    if (!out.flush()) {
      std::cerr << partial << ": cannot be written\n";
      return 1;
    }
  }
  // Windows renames onto no existing file: the old one goes first there.
  if (std::rename(partial.c_str(), argv[2]) != 0 &&
      (std::remove(argv[2]) != 0 ||
       std::rename(partial.c_str(), argv[2]) != 0)) {
    std::remove(partial.c_str());
    std::cerr << argv[2] << ": cannot be written\n";
    return 1;
  }
  return 0;
}
