#include "platform/posix/iconv_conversion.h"

#include <iconv.h>

#include <cerrno>

#include "platform/code_page.h"
#include "platform/posix/charset_name.h"

namespace nejvetsi::platform::posix {
namespace {

const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);

// iconv_open allocates, so each descriptor is opened once and kept for the
// whole process; the program converts into one or two code pages at most.
// An entry with code page 0 is free: iconv knows no such code page, so looking
// 0 up and finding no descriptor is the answer opening it would give.
struct CachedDescriptor {
  uint32_t code_page = 0;
  iconv_t descriptor = kNoDescriptor;
};
CachedDescriptor descriptor_cache[4];

// The descriptor for code_page; *cached is false when the cache is full and
// the caller is to close it after use.
iconv_t DescriptorFor(uint32_t code_page, bool* cached) {
  *cached = true;
  for (const CachedDescriptor& entry : descriptor_cache) {
    if (entry.code_page == code_page) return entry.descriptor;
  }
  char name[kCharsetNameCapacity];
  CharsetNameOfCodePage(code_page, name);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  const iconv_t descriptor = iconv_open(name, "UTF-16LE");
#else
  const iconv_t descriptor = iconv_open(name, "UTF-16BE");
#endif
  for (CachedDescriptor& entry : descriptor_cache) {
    if (entry.code_page == 0) {
      entry = {code_page, descriptor};
      return descriptor;
    }
  }
  *cached = false;
  return descriptor;
}

// The end of the run of well-formed UTF-16 starting at begin: iconv refuses
// an unpaired surrogate, and refusals are kept for characters the code page
// lacks.
size_t WellFormedRunEnd(const char16_t* text, size_t begin, size_t length) {
  size_t end = begin;
  while (end < length) {
    const char16_t unit = text[end];
    const size_t units = CharacterUnitsAt(text, end, length);
    if (units == 1 && (IsHighSurrogate(unit) || IsLowSurrogate(unit))) break;
    end += units;
  }
  return end;
}

size_t Convert(iconv_t descriptor, const char16_t* text, size_t length,
               uint8_t* out, size_t capacity) {
  char* out_next = reinterpret_cast<char*>(out);
  size_t out_left = capacity;
  size_t position = 0;
  while (position < length) {
    const size_t run_end = WellFormedRunEnd(text, position, length);
    while (position < run_end) {
      // iconv takes its input as char** but never writes through it.
      char* in_next =
          reinterpret_cast<char*>(const_cast<char16_t*>(text + position));
      size_t in_left = (run_end - position) * sizeof(char16_t);
      const size_t result =
          iconv(descriptor, &in_next, &in_left, &out_next, &out_left);
      position = run_end - in_left / sizeof(char16_t);
      if (result != static_cast<size_t>(-1)) break;
      if (errno == E2BIG) return capacity - out_left;
      // A character the code page lacks (EILSEQ) becomes '?'.
      if (out_left == 0) return capacity;
      *out_next++ = '?';
      --out_left;
      position += CharacterUnitsAt(text, position, run_end);
      iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    }
    if (position < length && position == run_end) {
      // An unpaired surrogate.
      if (out_left == 0) return capacity;
      *out_next++ = '?';
      --out_left;
      ++position;
    }
  }
  // Ends any shift state, for the code pages that have one.
  iconv(descriptor, nullptr, nullptr, &out_next, &out_left);
  return capacity - out_left;
}

}  // namespace

bool IconvToCodePage(uint32_t code_page, const char16_t* text, size_t length,
                     uint8_t* out, size_t capacity, size_t* written) {
  *written = 0;
  bool cached;
  const iconv_t descriptor = DescriptorFor(code_page, &cached);
  if (descriptor == kNoDescriptor) return false;
  iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
  *written = Convert(descriptor, text, length, out, capacity);
  if (!cached) iconv_close(descriptor);
  return true;
}

}  // namespace nejvetsi::platform::posix
