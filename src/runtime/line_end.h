// The line end of every line the program writes, on every platform.
#ifndef NEJVETSI_RUNTIME_LINE_END_H_
#define NEJVETSI_RUNTIME_LINE_END_H_

#include <cstdint>

namespace nejvetsi::runtime {

inline constexpr uint8_t kLineEnd[] = {'\r', '\n'};

}  // namespace nejvetsi::runtime

#endif  // NEJVETSI_RUNTIME_LINE_END_H_
