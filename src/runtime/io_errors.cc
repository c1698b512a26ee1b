#include "runtime/io_errors.h"

#include "runtime/io_status.h"
#include "runtime/message_texts.h"
#include "runtime/text_format.h"

namespace nejvetsi::runtime {
namespace {

struct IoErrorRow {
  int32_t code;
  uint16_t text_id;
};

// The TErrorRec table: the message of EInOutError by I/O code, searched in
// this order.
constexpr IoErrorRow kIoErrorRows[] = {
    {2, kTextFileNotFound},          {3, kTextInvalidFileName},
    {4, kTextTooManyOpenFiles},      {5, kTextFileAccessDenied},
    {100, kTextReadBeyondEndOfFile}, {101, kTextDiskFull},
    {106, kTextInvalidNumericInput},
};
constexpr int kIoErrorRowCount = sizeof(kIoErrorRows) / sizeof(IoErrorRow);

// Code 3's text is a format that names a file, and no file name exists here:
// the message is the text before its placeholder, without the separator that
// would have led to the name ("Invalid file name - %s" gives
// "Invalid file name").
std::u16string_view WithoutFileName(std::u16string_view text) {
  const size_t placeholder = text.find(u"%s");
  if (placeholder == std::u16string_view::npos) return text;
  text = text.substr(0, placeholder);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'-')) {
    text.remove_suffix(1);
  }
  return text;
}

std::u16string_view RowMessage(int row) {
  std::u16string_view text = LoadResStringView(kIoErrorRows[row].text_id);
  if (kIoErrorRows[row].text_id == kTextInvalidFileName) {
    text = WithoutFileName(text);
  }
  return text;
}

// The row of the table for code, -1 when none has it.
int RowOf(int32_t code) {
  for (int row = 0; row < kIoErrorRowCount; ++row) {
    if (kIoErrorRows[row].code == code) return row;
  }
  return -1;
}

}  // namespace

void LoadIoErrorMessages() {
  for (const IoErrorRow& row : kIoErrorRows) LoadResStringView(row.text_id);
}

std::u16string IoErrorMessage(int32_t code) {
  const int row = RowOf(code);
  if (row >= 0) return std::u16string(RowMessage(row));
  return FormatText(LoadResString(kTextIoError), {FormatArg::Integer(code)});
}

EInOutError* MakeIoException() {
  const int32_t code = IoStatus;
  IoStatus = 0;
  // A row's message is a lasting text, referred to rather than copied.
  const int row = RowOf(code);
  if (row >= 0) return new EInOutError(LastingText{RowMessage(row)}, code);
  return new EInOutError(IoErrorMessage(code), code);
}

}  // namespace nejvetsi::runtime
