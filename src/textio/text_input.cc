// Input: the buffer refilled by one ReadFile at a time, the end of input
// kept as a ^Z in it, blanks and the rest of a line passed a word at a time.
#include "textio/text_input.h"

#include <cstring>

#include "platform/console_io.h"
#include "runtime/io_status.h"
#include "textio/text_stream.h"

namespace nejvetsi::textio {
namespace {

constexpr uint8_t kLineFeed = 0x0A;

constexpr NextByteResult kEndOfInput = {kEndOfInputMark, true};

// Refills an empty buffer with one ReadFile. False at the end of input. The
// end is made final by a ^Z put in the buffer as if it had been read; after
// any other failure the buffer stays empty, so the next call reads again.
bool Refill(TextStream& stream) {
  stream.position = 0;
  stream.end = 0;
  platform::ConsoleServices& console = platform::Console();
  uint32_t count = 0;
  if (console.ReadFile(stream.handle, stream.buffer, kTextBufferSize, &count)) {
    if (count > 0) {
      stream.end = count < kTextBufferSize ? count : kTextBufferSize;
      return true;
    }
  } else {
    const uint32_t code = console.GetLastError();
    if (code != platform::kErrorBrokenPipe) {
      runtime::IoStatus = static_cast<int32_t>(code);
      return false;
    }
  }
  stream.buffer[0] = kEndOfInputMark;
  stream.end = 1;
  return false;
}

// The position of the first byte from `position` on, before `end`, that is
// not a blank or is the ^Z: `end` when there is none. Blanks are passed eight
// at a time, so a long run of them (an indented file, blank lines) costs a
// few instructions a byte; the bytewise loop finds the exact stop.
uint32_t PassBlanks(const uint8_t* buffer, uint32_t position, uint32_t end) {
  constexpr uint64_t kEachByte = 0x0101010101010101u;
  constexpr uint64_t kTopBits = kEachByte * 0x80;
  while (end - position >= 8) {
    uint64_t word;
    std::memcpy(&word, buffer + position, sizeof word);
    // A byte above 0x20 has its top bit set, or gets it by adding 0x5F. A
    // carry out of a byte happens only from one that is itself above 0x20,
    // so the test of the whole word is exact.
    const uint64_t above_blank = (word + kEachByte * 0x5F) | word;
    // A byte equal to the ^Z: the classic test for a zero byte after the
    // exclusive or, exact for "is there one".
    const uint64_t marks = word ^ (kEachByte * kEndOfInputMark);
    const uint64_t mark_found = (marks - kEachByte) & ~marks;
    if (((above_blank | mark_found) & kTopBits) != 0) break;
    position += 8;
  }
  for (; position < end; ++position) {
    const uint8_t byte = buffer[position];
    if (!IsBlank(byte) || byte == kEndOfInputMark) break;
  }
  return position;
}

// The top bit of each of eight bytes that may be an LF or a ^Z: none when
// none is. The two differ in bit 4 alone, and no other byte becomes 0x1A
// when that bit is set, so a byte is either of them exactly when it is zero
// after the or and the exclusive or; then the classic test for a zero byte,
// exact for "is there one" (a borrow may mark a byte above a true one too).
uint64_t LineEndOrMarkBits(const uint8_t* bytes) {
  static_assert((kLineFeed | 0x10) == kEndOfInputMark);
  constexpr uint64_t kEachByte = 0x0101010101010101u;
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  const uint64_t marks =
      (word | kEachByte * 0x10) ^ (kEachByte * kEndOfInputMark);
  return (marks - kEachByte) & ~marks & (kEachByte * 0x80);
}

// Moves the stream's position to the first LF or ^Z in its buffer, or to
// the buffer's end when there is none. The rest of a line may be long (a line
// of a megabyte after the numbers), so bytes are tested sixteen, then eight
// at a time; the bytewise loop finds the exact stop. Out of line, so that the
// usual SkipLine, a line end right after the number, does not pay for this
// one's registers.
[[gnu::noinline]] void PassToLineEndOrMark(TextStream& stream) {
  const uint8_t* const end = stream.buffer + stream.end;
  const uint8_t* at = stream.buffer + stream.position;
  while (end - at >= 16 &&
         (LineEndOrMarkBits(at) | LineEndOrMarkBits(at + 8)) == 0) {
    at += 16;
  }
  if (end - at >= 8 && LineEndOrMarkBits(at) == 0) at += 8;
  // The last bytes, fewer than eight, as the word that ends at `end`. The
  // bytes of it before `at` are those just passed, or, when none was, may
  // hold a stop already consumed: then the bytewise loop decides.
  if (end - at < 8 && end - stream.buffer >= 8 &&
      LineEndOrMarkBits(end - 8) == 0) {
    at = end;
  }
  for (; at < end; ++at) {
    if (*at == kLineFeed || *at == kEndOfInputMark) break;
  }
  stream.position = static_cast<uint32_t>(at - stream.buffer);
}

}  // namespace

NextByteResult internal::NextByteFromSystem(TextStream& stream) {
  if (!EnsureInput(stream)) return kEndOfInput;
  if (stream.position >= stream.end && !Refill(stream)) return kEndOfInput;
  const uint8_t byte = stream.buffer[stream.position];
  // The ^Z stays where it is: every later call sees it again.
  if (byte == kEndOfInputMark) return kEndOfInput;
  ++stream.position;
  return {byte, false};
}

void UnreadByte(TextStream& stream) {
  if (stream.position > 0) --stream.position;
}

// The same as taking bytes with NextByte while they are blanks and putting
// the first other one back, a buffer at a time.
bool SkipBlanks(TextStream& stream) {
  // An open stream is taken as it is, without the call.
  if (stream.mode != StreamMode::kInput && !EnsureInput(stream)) return true;
  for (;;) {
    if (stream.position >= stream.end && !Refill(stream)) return true;
    stream.position = PassBlanks(stream.buffer, stream.position, stream.end);
    if (stream.position < stream.end) {
      // The ^Z stays where it is, as NextByte leaves it.
      return stream.buffer[stream.position] == kEndOfInputMark;
    }
  }
}

// Bytes are taken with NextByte up to an LF or the end of input, which keeps
// its rules for the opening, the refills and the ^Z; the bytes between are
// passed a buffer at a time. A CR before the LF needs nothing of its own: a
// lone CR is consumed like any other byte.
void SkipLine(TextStream& stream) {
  for (;;) {
    const NextByteResult next = NextByte(stream);
    if (next.end_of_input || next.byte == kLineFeed) return;
    PassToLineEndOrMark(stream);
  }
}

}  // namespace nejvetsi::textio
