// ASCII letters and digits, whatever the locale, for any character type.
#ifndef NEJVETSI_PLATFORM_ASCII_H_
#define NEJVETSI_PLATFORM_ASCII_H_

namespace nejvetsi::platform {

template <typename Char>
constexpr bool IsAsciiUpper(Char c) {
  return c >= Char{'A'} && c <= Char{'Z'};
}

template <typename Char>
constexpr bool IsAsciiLower(Char c) {
  return c >= Char{'a'} && c <= Char{'z'};
}

template <typename Char>
constexpr bool IsAsciiLetter(Char c) {
  return IsAsciiUpper(c) || IsAsciiLower(c);
}

template <typename Char>
constexpr bool IsAsciiDigit(Char c) {
  return c >= Char{'0'} && c <= Char{'9'};
}

template <typename Char>
constexpr bool IsAsciiLetterOrDigit(Char c) {
  return IsAsciiLetter(c) || IsAsciiDigit(c);
}

// An ASCII letter in the case asked for; any other character unchanged.
template <typename Char>
constexpr Char AsciiToUpper(Char c) {
  return IsAsciiLower(c) ? static_cast<Char>(c - Char{'a'} + Char{'A'}) : c;
}

template <typename Char>
constexpr Char AsciiToLower(Char c) {
  return IsAsciiUpper(c) ? static_cast<Char>(c - Char{'A'} + Char{'a'}) : c;
}

}  // namespace nejvetsi::platform

#endif  // NEJVETSI_PLATFORM_ASCII_H_
