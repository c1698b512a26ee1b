#include "runtime/io_errors.h"

#include "runtime/io_status.h"
#include "runtime/message_texts.h"
#include "runtime/run_errors.h"
#include "runtime/text_format.h"

namespace nejvetsi::runtime {
namespace {

struct IoErrorRow {
  int32_t code;
  uint16_t text_id;
};

// Searched in this order.
constexpr IoErrorRow kIoErrorRows[] = {
    {2, 65522},   {3, kTextInvalidFileName},
    {4, 65523},   {5, 65524},
    {100, 65525}, {101, 65526},
    {106, 65527},
};
constexpr int kIoErrorRowCount = sizeof(kIoErrorRows) / sizeof(IoErrorRow);

bool messages_loaded = false;
std::u16string loaded_messages[kIoErrorRowCount];

// Code 3's text is a format that names a file, and no file name exists here:
// the message is the text before its placeholder, without the separator that
// would have led to the name ("Invalid file name - %s" gives
// "Invalid file name").
std::u16string WithoutFileName(std::u16string text) {
  const size_t placeholder = text.find(u"%s");
  if (placeholder == std::u16string::npos) return text;
  text.erase(placeholder);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'-')) {
    text.pop_back();
  }
  return text;
}

std::u16string RowMessage(int row) {
  if (messages_loaded) return loaded_messages[row];
  std::u16string text = LoadResString(kIoErrorRows[row].text_id);
  if (kIoErrorRows[row].text_id == kTextInvalidFileName) {
    text = WithoutFileName(std::move(text));
  }
  return text;
}

}  // namespace

void LoadIoErrorMessages() {
  messages_loaded = false;
  for (int row = 0; row < kIoErrorRowCount; ++row) {
    loaded_messages[row] = RowMessage(row);
  }
  messages_loaded = true;
}

std::u16string IoErrorMessage(int32_t code) {
  for (int row = 0; row < kIoErrorRowCount; ++row) {
    if (kIoErrorRows[row].code == code) return RowMessage(row);
  }
  return FormatText(LoadResString(kTextIoError), {FormatArg::Integer(code)});
}

EInOutError* MakeIoException() {
  const int32_t code = IoStatus;
  IoStatus = 0;
  return new EInOutError(IoErrorMessage(code), code);
}

void CheckIo() {
  if (IoStatus != 0) RaiseRunError(kRunErrorIo, NEJVETSI_RETURN_ADDRESS());
}

}  // namespace nejvetsi::runtime
