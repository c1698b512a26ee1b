#include "platform/language_files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/pe/pe_string_table.h"
#include "platform/posix/locale_abbreviation.h"
#include "platform/posix/locale_name.h"
#include "platform/posix/program_file.h"
#include "platform/posix/start_environment.h"

namespace nejvetsi::platform {
namespace {

// Enough of a setting file's first line to see whether it is 1 to 4
// characters followed by its end, "\n" or "\r\n".
constexpr size_t kSettingPrefixSize = 8;

// Opens the file at path for reading; -1 when it is missing or cannot be
// opened. The file is opened close-on-exec, so it is never inherited, and
// the caller closes it at once, so it never sits where a closed standard
// handle was expected to stay closed. O_NONBLOCK keeps a FIFO put in the
// file's place from hanging the open; it has no effect on reading a regular
// file. The 64-bit forms of the calls take a file of any size on a 32-bit
// host too, where the plain ones refuse one of 2 GB or more.
int OpenForReading(const char* path) {
  int fd;
  do {
    fd = open64(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The size of the file open as fd when it is a regular file; otherwise false,
// and the file is closed.
bool RegularFileSize(int fd, uint64_t* size) {
  struct stat64 status;
  if (fstat64(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return false;
  }
  *size = static_cast<uint64_t>(status.st_size);
  return true;
}

// Reads count bytes at offset of fd into out, continuing short reads. false
// on an error, or at the end of a file that has shrunk since it was opened.
bool ReadAt(int fd, uint64_t offset, size_t count, uint8_t* out) {
  while (count > 0) {
    const ssize_t got = pread64(fd, out, count, static_cast<off64_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    offset += static_cast<uint64_t>(got);
    count -= static_cast<size_t>(got);
  }
  return true;
}

// An open file read piece by piece.
class FileSource final : public pe::ByteSource {
 public:
  FileSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
  uint64_t Size() const override { return size_; }
  bool Read(uint64_t offset, size_t count, uint8_t* out) const override {
    return ReadAt(fd_, offset, count, out);
  }

 private:
  const int fd_;
  const uint64_t size_;
};

// The setting in the first line of the file open as fd, or "" when it is no
// regular file or its first line is not 1 to 4 letters or digits. Closes the
// file.
[[gnu::noinline]] std::string ReadSettingFrom(int fd) {
  uint64_t size;
  if (!RegularFileSize(fd, &size)) return "";
  char bytes[kSettingPrefixSize];
  const size_t wanted =
      static_cast<size_t>(std::min<uint64_t>(size, kSettingPrefixSize));
  const bool read = ReadAt(fd, 0, wanted, reinterpret_cast<uint8_t*>(bytes));
  close(fd);
  if (!read) return "";
  std::string_view text(bytes, wanted);
  size_t end = text.find('\n');
  // Without a line end, the first line is the whole file; a prefix that
  // holds no line end and fills the buffer is longer than any setting.
  if (end == std::string_view::npos && text.size() == kSettingPrefixSize) {
    return "";
  }
  std::string_view line = text.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return IsLanguageSuffix(line) ? std::string(line) : "";
}

// The setting in the file at path, as ReadSettingFrom reads it, or "" when
// the file is missing. The usual case, no file, goes no further than the
// open: the reading is out of line, with the space it needs on the stack.
std::string ReadSettingFile(const char* path) {
  const int fd = OpenForReading(path);
  if (fd < 0) return "";
  return ReadSettingFrom(fd);
}

class PeLanguageFile final : public LanguageFile {
 public:
  explicit PeLanguageFile(pe::PeStringTable table) : table_(std::move(table)) {}

  bool FindString(uint16_t id, std::u16string_view* text) const override {
    return table_.Find(id, text);
  }

 private:
  const pe::PeStringTable table_;
};

// The language file open as fd (LanguageFile::Load); closes the file.
[[gnu::noinline]] std::unique_ptr<LanguageFile> LoadOpenFile(int fd) {
  uint64_t size;
  if (!RegularFileSize(fd, &size)) return nullptr;
  std::optional<pe::PeStringTable> table =
      pe::PeStringTable::Parse(FileSource(fd, size));
  close(fd);
  if (!table) return nullptr;
  // Where even this small object finds no room, the program keeps its own
  // texts, as it does for any file that does not load.
  return std::unique_ptr<LanguageFile>(new (std::nothrow)
                                           PeLanguageFile(std::move(*table)));
}

}  // namespace

PathView ProgramPathInPlace() {
  static_assert(PATH_MAX - 1 <= kLongestProgramPath);
  return posix::ProgramFile();
}

std::string LanguageAbbreviation() {
  return posix::AbbreviationOfLocale(
      posix::LocaleNameOf(posix::LocaleCategory::kMessages));
}

std::string LanguageSuffixSetting(const char*) {
  // The per-user setting, by the XDG rule: XDG_CONFIG_HOME when it is an
  // absolute path, else ~/.config. An unusable setting counts as none, so
  // the machine-wide one is then read.
  const posix::StartVariables& variables = posix::StartVariablesNow();
  const char* const config = variables.xdg_config_home;
  const char* const home = variables.home;
  std::string_view folder;
  std::string_view below;  // what leads from folder to the configuration
  if (config != nullptr && config[0] == '/') {
    folder = config;
  } else if (home != nullptr && home[0] != '\0') {
    folder = home;
    below = "/.config";
  }
  if (!folder.empty()) {
    // This runs at every start: the path is put together in a small buffer
    // when it fits, as it does for a usual home folder, else in one
    // allocation.
    constexpr std::string_view kFile = "/nejvetsi/locale";
    const size_t length = folder.size() + below.size() + kFile.size();
    char small[128];
    std::string large;
    char* path = small;
    if (length >= sizeof small) {
      large.resize(length);
      path = large.data();
    }
    char* end = std::copy(folder.begin(), folder.end(), path);
    end = std::copy(below.begin(), below.end(), end);
    end = std::copy(kFile.begin(), kFile.end(), end);
    *end = '\0';
    std::string suffix = ReadSettingFile(path);
    if (!suffix.empty()) return suffix;
  }
  return ReadSettingFile("/etc/nejvetsi/locale");
}

std::unique_ptr<LanguageFile> LanguageFile::Load(const char* path) {
  // As for a setting file, a missing file costs the open alone.
  const int fd = OpenForReading(path);
  if (fd < 0) return nullptr;
  return LoadOpenFile(fd);
}

}  // namespace nejvetsi::platform
