#include "support/fake_console.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/io_status.h"
#include "textio/text_stream.h"

namespace nejvetsi::test_support {
namespace {

const char* TypeName(platform::FileType type) {
  switch (type) {
    case platform::FileType::kUnknown:
      return "unknown";
    case platform::FileType::kDisk:
      return "disk";
    case platform::FileType::kChar:
      return "char";
    case platform::FileType::kPipe:
      return "pipe";
  }
  return "?";
}

// Escapes control bytes and everything from 0x7F up, so a trace stays plain ASCII: the byte E8
// becomes the four characters \xE8.
void AppendQuoted(std::string& out, std::string_view bytes) {
  out += '"';
  for (const char c : bytes) {
    // Where char is signed, E8 would be negative, and the range test and the hexadecimal format
    // would both see the wrong value.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (byte < 0x20 || byte >= 0x7F) {
          // Room for a backslash, the x, two digits and the terminating null.
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02X", byte);
          out += hex;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// The other fields keep their defaults. ReadFile and CloseHandle set succeeded only on failure, so
// they rely on its default being true.
ConsoleCall MakeCall(CallKind kind) {
  ConsoleCall call;
  call.kind = kind;
  return call;
}

}  // namespace

FakeConsole::FakeConsole() {
  // This also registers the three handles: IsOpen takes a handle without an entry in types_ as not
  // open.
  SetAllFileTypes(platform::FileType::kChar);
  // Room for the calls of a whole dialogue, so that recording them allocates
  // nothing while code that must not allocate runs.
  calls_.reserve(1024);
}

platform::Handle FakeConsole::HandleOf(int32_t which) {
  switch (which) {
    case platform::kStdInputHandle:
      return kFakeStdIn;
    case platform::kStdOutputHandle:
      return kFakeStdOut;
    case platform::kStdErrorHandle:
      return kFakeStdErr;
    default:
      return platform::kInvalidHandle;
  }
}

// Changes only the answer of GetStdHandle; IsOpen does not look at missing_.
void FakeConsole::SetMissing(int32_t which) {
  missing_.insert(HandleOf(which));
}

void FakeConsole::SetPresent(int32_t which) { missing_.erase(HandleOf(which)); }

void FakeConsole::SetFileType(int32_t which, platform::FileType type) {
  types_[HandleOf(which)] = type;
}

void FakeConsole::SetAllFileTypes(platform::FileType type) {
  for (const int32_t which :
       {platform::kStdInputHandle, platform::kStdOutputHandle,
        platform::kStdErrorHandle}) {
    SetFileType(which, type);
  }
}

void FakeConsole::SetNotConsole(int32_t which) {
  not_console_.insert(HandleOf(which));
}

// Each call queues a chunk of its own, and one ReadFile never joins two: "ab" and "cd" take two
// reads even into 128 bytes.
void FakeConsole::QueueInput(std::string_view bytes) {
  // An empty chunk would read as the end of input; QueueEnd says so plainly.
  if (bytes.empty()) return;
  reads_.push_back({ReadStep::Kind::kBytes, std::string(bytes), 0});
}

// The end lasts for one read; steps queued after it are still delivered.
void FakeConsole::QueueEnd() {
  reads_.push_back({ReadStep::Kind::kEnd, {}, 0});
}

void FakeConsole::QueueReadFailure(uint32_t code) {
  reads_.push_back({ReadStep::Kind::kFailure, {}, code});
}

void FakeConsole::FailWrites(uint32_t code) { all_writes_fail_with_ = code; }

// A code of 0 lifts the handle's own failure, after which the code for all writes applies again.
void FakeConsole::FailWritesTo(int32_t which, uint32_t code) {
  handle_writes_fail_with_[HandleOf(which)] = code;
}

// The index runs over the writes to all handles together, failed ones included. A code of 0 lets
// that one write succeed even while the others are set to fail.
void FakeConsole::FailWrite(size_t write_index, uint32_t code) {
  failing_writes_[write_index] = code;
}

bool FakeConsole::IsOpen(platform::Handle handle) const {
  return types_.count(handle) != 0 && closed_.count(handle) == 0;
}

platform::Handle FakeConsole::GetStdHandle(int32_t which) {
  platform::Handle handle = HandleOf(which);
  if (missing_.count(handle) != 0) handle = platform::kInvalidHandle;
  ConsoleCall call = MakeCall(CallKind::kGetStdHandle);
  call.which = which;
  call.handle = handle;
  calls_.push_back(call);
  return handle;
}

platform::FileType FakeConsole::GetFileType(platform::Handle handle) {
  const platform::FileType type =
      IsOpen(handle) ? types_.at(handle) : platform::FileType::kUnknown;
  ConsoleCall call = MakeCall(CallKind::kGetFileType);
  call.handle = handle;
  call.type = type;
  calls_.push_back(call);
  return type;
}

// All open handles draw on the same queue. An empty queue gives a successful read of 0 bytes, the
// same as a queued end.
bool FakeConsole::ReadFile(platform::Handle handle, uint8_t* buffer,
                           uint32_t size, uint32_t* bytes_read) {
  ConsoleCall call = MakeCall(CallKind::kReadFile);
  call.handle = handle;
  call.size = size;
  *bytes_read = 0;
  // A read on a handle that is not open fails without using up a queued step.
  if (!IsOpen(handle)) {
    call.succeeded = false;
    call.error = kErrorInvalidHandle;
  } else if (!reads_.empty()) {
    ReadStep& step = reads_.front();
    switch (step.kind) {
      case ReadStep::Kind::kBytes: {
        // With "3 4\r\n" queued, a read of 2 bytes takes "3 " and leaves "4\r\n" at the front for
        // the next read.
        const size_t count = std::min<size_t>(size, step.bytes.size());
        std::memcpy(buffer, step.bytes.data(), count);
        *bytes_read = static_cast<uint32_t>(count);
        call.bytes = step.bytes.substr(0, count);
        step.bytes.erase(0, count);
        // The step is a reference into the queue, so it must not be used once it is popped.
        if (step.bytes.empty()) reads_.pop_front();
        break;
      }
      case ReadStep::Kind::kEnd:
        reads_.pop_front();
        break;
      case ReadStep::Kind::kFailure:
        call.succeeded = false;
        call.error = step.code;
        reads_.pop_front();
        break;
    }
  }
  if (!call.succeeded) last_error_ = call.error;
  calls_.push_back(call);
  return call.succeeded;
}

bool FakeConsole::WriteFile(platform::Handle handle, const uint8_t* data,
                            uint32_t size, uint32_t* bytes_written) {
  ConsoleCall call = MakeCall(CallKind::kWriteFile);
  call.handle = handle;
  call.size = size;
  call.bytes.assign(reinterpret_cast<const char*>(data), size);
  // Counted before any check, so a write to a closed handle uses up an index too.
  const size_t index = write_count_++;
  if (!IsOpen(handle)) {
    // The first cause that applies decides: a handle that is not open, then this write's index,
    // then the handle's own code, then the code for all writes.
    call.error = kErrorInvalidHandle;
  } else if (const auto failing = failing_writes_.find(index);
             failing != failing_writes_.end()) {
    call.error = failing->second;
  } else if (const auto to_handle = handle_writes_fail_with_.find(handle);
             to_handle != handle_writes_fail_with_.end() &&
             to_handle->second != 0) {
    call.error = to_handle->second;
  } else {
    call.error = all_writes_fail_with_;
  }
  // An error of 0 means success; a failed write reports 0 bytes written, never a part.
  call.succeeded = call.error == 0;
  *bytes_written = call.succeeded ? size : 0;
  if (!call.succeeded) last_error_ = call.error;
  calls_.push_back(call);
  return call.succeeded;
}

bool FakeConsole::CloseHandle(platform::Handle handle) {
  ConsoleCall call = MakeCall(CallKind::kCloseHandle);
  call.handle = handle;
  // A closed handle stays in types_ and is remembered in closed_, so closing it twice fails the
  // second time.
  if (types_.count(handle) == 0 || closed_.count(handle) != 0) {
    call.succeeded = false;
    call.error = kErrorInvalidHandle;
    last_error_ = call.error;
  } else {
    closed_.insert(handle);
  }
  calls_.push_back(call);
  return call.succeeded;
}

bool FakeConsole::IsConsole(platform::Handle handle) const {
  return IsOpen(handle) && types_.at(handle) == platform::FileType::kChar &&
         not_console_.count(handle) == 0;
}

void FakeConsole::Sleep(uint32_t milliseconds) {
  ConsoleCall call = MakeCall(CallKind::kSleep);
  call.size = milliseconds;
  calls_.push_back(call);
}

std::vector<ConsoleCall> FakeConsole::CallsOf(CallKind kind) const {
  std::vector<ConsoleCall> found;
  for (const ConsoleCall& call : calls_) {
    if (call.kind == kind) found.push_back(call);
  }
  return found;
}

size_t FakeConsole::CountOf(CallKind kind) const {
  return static_cast<size_t>(std::count_if(
      calls_.begin(), calls_.end(),
      [kind](const ConsoleCall& call) { return call.kind == kind; }));
}

size_t FakeConsole::IndexOf(CallKind kind) const {
  for (size_t i = 0; i < calls_.size(); ++i) {
    if (calls_[i].kind == kind) return i;
  }
  // The size of the log stands for "no such call".
  return calls_.size();
}

// Joins only the writes that succeeded, whereas Writes lists the failed ones as well, one element
// for each call.
std::string FakeConsole::Written(platform::Handle handle) const {
  std::string written;
  for (const ConsoleCall& call : calls_) {
    if (call.kind == CallKind::kWriteFile && call.handle == handle &&
        call.succeeded) {
      written += call.bytes;
    }
  }
  return written;
}

std::vector<std::string> FakeConsole::Writes(platform::Handle handle) const {
  std::vector<std::string> writes;
  for (const ConsoleCall& call : calls_) {
    if (call.kind == CallKind::kWriteFile && call.handle == handle) {
      writes.push_back(call.bytes);
    }
  }
  return writes;
}

std::string FakeConsole::Trace() const {
  std::string trace;
  for (const ConsoleCall& call : calls_) {
    if (!trace.empty()) trace += ' ';
    const std::string handle = std::to_string(call.handle);
    switch (call.kind) {
      case CallKind::kGetStdHandle:
        trace += "GetStdHandle(" + std::to_string(call.which) + ")=" + handle;
        break;
      case CallKind::kGetFileType:
        trace += "GetFileType(" + handle + ")=" + TypeName(call.type);
        break;
      case CallKind::kReadFile:
        trace += "ReadFile(" + handle + "," + std::to_string(call.size) + ")=";
        if (call.succeeded) {
          AppendQuoted(trace, call.bytes);
        } else {
          trace += "!" + std::to_string(call.error);
        }
        break;
      case CallKind::kWriteFile:
        trace += "WriteFile(" + handle + ",";
        AppendQuoted(trace, call.bytes);
        trace += ")";
        if (!call.succeeded) trace += "!" + std::to_string(call.error);
        break;
      case CallKind::kCloseHandle:
        trace += "CloseHandle(" + handle + ")";
        if (!call.succeeded) trace += "!" + std::to_string(call.error);
        break;
      case CallKind::kSleep:
        trace += "Sleep(" + std::to_string(call.size) + ")";
        break;
    }
  }
  return trace;
}

// The previous services and code page are saved before anything is replaced, so these objects can
// nest if they end in reverse order. The console must outlive this object.
ScopedFakeConsole::ScopedFakeConsole(FakeConsole& console, uint32_t code_page)
    : saved_services_(&platform::Console()),
      saved_code_page_(textio::TextCodePage) {
  platform::SetConsoleForTesting(&console);
  // An open stream keeps the handle it got earlier; marked closed, it asks the new console for one
  // at its next use.
  textio::MarkConsoleStreamsClosed();
  textio::TextCodePage = code_page;
  runtime::IoStatus = 0;
}

ScopedFakeConsole::~ScopedFakeConsole() {
  // Streams opened meanwhile hold handles of the fake console, which must not be carried over to
  // the restored services.
  textio::MarkConsoleStreamsClosed();
  runtime::IoStatus = 0;
  textio::TextCodePage = saved_code_page_;
  // nullptr stands for the system's services.
  platform::SetConsoleForTesting(saved_services_ == &platform::SystemConsole()
                                     ? nullptr
                                     : saved_services_);
}

}  // namespace nejvetsi::test_support
