// Output: every byte into the buffer by one path, text converted on the way.
#include "textio/text_output.h"

#include <cstring>

#include "platform/code_page.h"
#include "runtime/io_status.h"
#include "runtime/line_end.h"
#include "textio/few_bytes.h"
#include "textio/text_stream.h"

namespace nejvetsi::textio {
namespace {

constexpr int32_t kSpaceRun = 64;
constexpr uint8_t kSpaces[kSpaceRun] = {
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// The sources the one path below copies from. CopyTo copies the next bytes
// to out, room of them when that many are left, and returns how many; fewer
// than room only when it has given its last byte.

// The bytes of a PutBytes, as they are.
struct ByteSource {
  const uint8_t* bytes;
  size_t count;

  // Whether CopyTo gives every byte with room to spare.
  bool FitsBefore(size_t room) const { return count < room; }

  size_t CopyTo(uint8_t* out, size_t room) {
    if (count < room) {
      const size_t copied = count;
      CopyFewBytes(out, bytes, copied);
      count = 0;
      return copied;
    }
    std::memcpy(out, bytes, room);
    bytes += room;
    count -= room;
    return room;
  }
};

// A text as bytes of TextCodePage: the same bytes as the whole text
// converted at once. What is sure to fit the room is converted straight into
// it, the usual case; the rest goes through a piece of its own, of whole
// characters, so that the bytes of a character may straddle two buffers.
// Every code page in use is stateless, so the pieces give the same bytes as
// one conversion.
class TextSource {
 public:
  explicit TextSource(std::u16string_view text) : text_(text) {}

  // Whether CopyTo gives every byte with room to spare, whatever the text's
  // characters.
  bool FitsBefore(size_t room) const {
    return piece_left_ == 0 &&
           text_.size() * platform::kMaxBytesPerUtf16Unit < room;
  }

  size_t CopyTo(uint8_t* out, size_t room) {
    if (piece_left_ == 0 &&
        text_.size() * platform::kMaxBytesPerUtf16Unit <= room) {
      return CopyRest(out, room);
    }
    return CopyPieces(out, room);
  }

 private:
  static constexpr size_t kPieceUnits = 128;

  // The rest of the text straight into the room, which holds it whatever
  // its characters.
  size_t CopyRest(uint8_t* out, size_t room) {
    const size_t copied = platform::WideToCodePage(TextCodePage, text_.data(),
                                                   text_.size(), out, room);
    text_ = {};
    return copied;
  }

  // The bytes of converted pieces while the room lasts, and what is left
  // straight, once it fits.
  [[gnu::noinline]] size_t CopyPieces(uint8_t* out, size_t room) {
    size_t copied = 0;
    while (copied < room) {
      if (piece_left_ == 0) {
        if (text_.empty()) break;
        if (text_.size() * platform::kMaxBytesPerUtf16Unit <= room - copied) {
          copied += CopyRest(out + copied, room - copied);
          break;
        }
        ConvertPiece();
        continue;
      }
      const size_t count =
          piece_left_ < room - copied ? piece_left_ : room - copied;
      std::memcpy(out + copied, piece_ + piece_start_, count);
      piece_start_ += count;
      piece_left_ -= count;
      copied += count;
    }
    return copied;
  }

  void ConvertPiece() {
    size_t units = text_.size() < kPieceUnits ? text_.size() : kPieceUnits;
    // A surrogate pair stays in one piece.
    if (units < text_.size() && platform::IsHighSurrogate(text_[units - 1])) {
      --units;
    }
    piece_left_ = platform::WideToCodePage(TextCodePage, text_.data(), units,
                                           piece_, sizeof piece_);
    piece_start_ = 0;
    text_.remove_prefix(units);
  }

  std::u16string_view text_;
  uint8_t piece_[kPieceUnits * platform::kMaxBytesPerUtf16Unit];
  size_t piece_start_ = 0;
  size_t piece_left_ = 0;
};

// The whole way bytes enter an output buffer. Opens the stream on the first
// write; each buffer filled, exactly too, goes to the system at once, not
// with the next write. False when the stream could not be opened, or a
// write failed and the rest of the source was dropped.
template <typename Source>
[[gnu::noinline]] bool AppendGenerally(TextStream& stream, Source& source) {
  if (stream.mode != StreamMode::kOutput && !EnsureOutput(stream)) {
    return false;
  }
  for (;;) {
    stream.position += static_cast<uint32_t>(source.CopyTo(
        stream.buffer + stream.position, kTextBufferSize - stream.position));
    if (stream.position < kTextBufferSize) return true;
    if (!WriteWaiting(stream)) return false;
  }
}

// The one way bytes enter an output buffer: the usual write, to an open
// stream and leaving room in its buffer, here, the same as the whole way
// would do it; every other by the whole way. Inlined into both of its
// callers, so that the usual write, a few bytes that fit, makes no call of
// its own and saves no registers.
template <typename Source>
[[gnu::always_inline]] inline bool Append(TextStream& stream, Source& source) {
  if (stream.mode == StreamMode::kOutput &&
      source.FitsBefore(kTextBufferSize - stream.position)) {
    stream.position += static_cast<uint32_t>(source.CopyTo(
        stream.buffer + stream.position, kTextBufferSize - stream.position));
    return true;
  }
  return AppendGenerally(stream, source);
}

}  // namespace

bool PutBytes(TextStream& stream, const uint8_t* bytes, size_t count) {
  ByteSource source{bytes, count};
  return Append(stream, source);
}

TextStream& WriteText(TextStream& stream, std::u16string_view text) {
  // An empty text writes no byte but still opens the stream.
  TextSource source(text);
  Append(stream, source);
  return stream;
}

TextStream& WriteChar(TextStream& stream, char16_t character) {
  return WriteText(stream, std::u16string_view(&character, 1));
}

TextStream& EndLine(TextStream& stream) {
  PutBytes(stream, runtime::kLineEnd, sizeof runtime::kLineEnd);
  FlushText(stream);
  return stream;
}

void FlushText(TextStream& stream) {
  if (stream.mode == StreamMode::kOutput && stream.flush_writes_through) {
    WriteWaiting(stream);
  }
}

void ForceFlush(TextStream& stream) {
  if (stream.mode == StreamMode::kOutput) WriteWaiting(stream);
}

void PadSpaces(TextStream& stream, int32_t count) {
  if (count <= 0) return;
  while (count > kSpaceRun) {
    PutBytes(stream, kSpaces, kSpaceRun);
    count -= kSpaceRun;
    if (runtime::IoStatus != 0) return;
  }
  PutBytes(stream, kSpaces, static_cast<size_t>(count));
}

}  // namespace nejvetsi::textio
