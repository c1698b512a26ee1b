#include "platform/process_entry.h"

namespace nejvetsi::platform {

// Windows hands the process its standard handles as they stand, and a write
// to a pipe whose reader has gone already fails with an error: nothing to
// note or to change.
void StartPlatform() {}

}  // namespace nejvetsi::platform
