#include "platform/language_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/pe_string_table.h"
#include "platform/posix/locale_abbreviation.h"
#include "platform/posix/locale_name.h"

namespace nejvetsi::platform {
namespace {

// A language file is a few kilobytes; anything near this is not one, and is
// not worth reading into memory.
constexpr size_t kMaxLanguageFileSize = 16 * 1024 * 1024;

// Enough of a setting file's first line to see whether it is 1 to 4
// characters followed by its end, "\n" or "\r\n".
constexpr size_t kSettingPrefixSize = 8;

// Reads at most max_size bytes of the regular file at path into *bytes. The
// file is opened close-on-exec and closed before returning, so it is never
// inherited and never sits where a closed standard handle was expected to
// stay closed. O_NONBLOCK keeps a FIFO put in the file's place from hanging
// the open; it has no effect on reading a regular file. With whole, a file
// longer than max_size is refused rather than cut.
bool ReadRegularFile(const char* path, size_t max_size, bool whole,
                     std::vector<uint8_t>* bytes) {
  int fd;
  do {
    fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat status;
  bool ok = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
            (!whole || static_cast<uintmax_t>(status.st_size) <= max_size);
  if (ok) {
    size_t wanted = whole ? static_cast<size_t>(status.st_size) : max_size;
    bytes->resize(wanted);
    size_t done = 0;
    // The size may change under us: read until the end or the size wanted.
    while (done < wanted) {
      ssize_t got = read(fd, bytes->data() + done, wanted - done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        ok = false;
        break;
      }
      if (got == 0) break;
      done += static_cast<size_t>(got);
    }
    bytes->resize(done);
  }
  close(fd);
  return ok;
}

// The setting in the first line of the file at path, or "" when the file is
// missing or its first line is not 1 to 4 letters or digits.
std::string ReadSettingFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!ReadRegularFile(path.c_str(), kSettingPrefixSize, false, &bytes)) {
    return "";
  }
  std::string_view text(reinterpret_cast<const char*>(bytes.data()),
                        bytes.size());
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

class PeLanguageFile final : public LanguageFile {
 public:
  // Takes the file's bytes; nullptr when they hold no string table.
  static std::unique_ptr<LanguageFile> Make(std::vector<uint8_t> bytes) {
    // The table refers into the bytes, so it is parsed where they will stay.
    std::unique_ptr<PeLanguageFile> file(new PeLanguageFile(std::move(bytes)));
    file->table_ = PeStringTable::Parse(file->bytes_);
    if (!file->table_) return nullptr;
    return file;
  }

  bool FindString(uint16_t id, std::u16string* text) const override {
    return table_->Find(id, text);
  }

 private:
  explicit PeLanguageFile(std::vector<uint8_t> bytes)
      : bytes_(std::move(bytes)) {}

  const std::vector<uint8_t> bytes_;
  std::optional<PeStringTable> table_;
};

}  // namespace

Path ProgramPath() {
  // readlink cuts a long name silently, but the system refuses to give this
  // link a name of PATH_MAX bytes or more: a filled buffer is never a whole
  // name.
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) {
    return Path();
  }
  return Path(buffer, static_cast<size_t>(length));
}

std::string LanguageAbbreviation() {
  return posix::AbbreviationOfLocale(posix::LocaleNameOf("LC_MESSAGES"));
}

std::string LanguageSuffixSetting(const Path&) {
  // The per-user setting, by the XDG rule: XDG_CONFIG_HOME when it is an
  // absolute path, else ~/.config. An unusable setting counts as none, so
  // the machine-wide one is then read.
  std::string folder;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (config != nullptr && config[0] == '/') {
    folder = config;
  } else if (home != nullptr && home[0] != '\0') {
    folder = std::string(home) + "/.config";
  }
  if (!folder.empty()) {
    std::string suffix = ReadSettingFile(folder + "/nejvetsi/locale");
    if (!suffix.empty()) return suffix;
  }
  return ReadSettingFile("/etc/nejvetsi/locale");
}

std::unique_ptr<LanguageFile> LanguageFile::Load(const Path& path) {
  std::vector<uint8_t> bytes;
  if (!ReadRegularFile(path.c_str(), kMaxLanguageFileSize, true, &bytes)) {
    return nullptr;
  }
  return PeLanguageFile::Make(std::move(bytes));
}

}  // namespace nejvetsi::platform
