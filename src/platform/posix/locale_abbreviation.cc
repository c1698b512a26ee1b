#include "platform/posix/locale_abbreviation.h"

#include "platform/ascii.h"

namespace nejvetsi::platform::posix {
namespace {

struct LocaleAbbreviation {
  std::string_view locale;  // language_TERRITORY
  std::string_view abbreviation;
};

// The abbreviations Windows gives these locales.
constexpr LocaleAbbreviation kAbbreviations[] = {
    {"en_US", "ENU"}, {"en_GB", "ENG"}, {"en_AU", "ENA"}, {"en_CA", "ENC"},
    {"en_NZ", "ENZ"}, {"en_IE", "ENI"}, {"cs_CZ", "CSY"}, {"sk_SK", "SKY"},
    {"pl_PL", "PLK"}, {"hu_HU", "HUN"}, {"de_DE", "DEU"}, {"de_AT", "DEA"},
    {"de_CH", "DES"}, {"fr_FR", "FRA"}, {"fr_BE", "FRB"}, {"fr_CA", "FRC"},
    {"fr_CH", "FRS"}, {"it_IT", "ITA"}, {"es_ES", "ESN"}, {"es_MX", "ESM"},
    {"pt_BR", "PTB"}, {"pt_PT", "PTG"}, {"nl_NL", "NLD"}, {"nl_BE", "NLB"},
    {"sv_SE", "SVE"}, {"da_DK", "DAN"}, {"nb_NO", "NOR"}, {"fi_FI", "FIN"},
    {"ru_RU", "RUS"}, {"uk_UA", "UKR"}, {"bg_BG", "BGR"}, {"hr_HR", "HRV"},
    {"sl_SI", "SLV"}, {"ro_RO", "ROM"}, {"el_GR", "ELL"}, {"tr_TR", "TRK"},
    {"et_EE", "ETI"}, {"lv_LV", "LVI"}, {"lt_LT", "LTH"}, {"he_IL", "HEB"},
    {"ja_JP", "JPN"}, {"ko_KR", "KOR"}, {"zh_CN", "CHS"}, {"zh_TW", "CHT"},
};

bool IsPosixLocale(std::string_view part) {
  return part == "C" || part == "POSIX";
}

}  // namespace

std::string AbbreviationOfLocale(std::string_view locale_name) {
  // The name up to its character set or modifier. A loop of its own: the
  // library's search for either byte asks, for each byte, whether it is one
  // of the two.
  size_t end = 0;
  while (end < locale_name.size() && locale_name[end] != '.' &&
         locale_name[end] != '@') {
    ++end;
  }
  const std::string_view name = locale_name.substr(0, end);
  if (IsPosixLocale(name)) return "ENU";
  std::string_view language = name.substr(0, name.find('_'));
  std::string_view territory =
      language.size() < name.size() ? name.substr(language.size() + 1) : "";
  if (language.size() < 2 || language.size() > 3) return "";
  std::string key;
  for (char c : language) {
    if (!IsAsciiLetter(c)) return "";
    key += AsciiToLower(c);
  }
  std::string two_letters;
  if (language.size() == 2) {
    two_letters = {AsciiToUpper(key[0]), AsciiToUpper(key[1])};
  }
  if (territory.size() == 2 && IsAsciiLetter(territory[0]) &&
      IsAsciiLetter(territory[1])) {
    key += '_';
    key += AsciiToUpper(territory[0]);
    key += AsciiToUpper(territory[1]);
    for (const LocaleAbbreviation& entry : kAbbreviations) {
      if (entry.locale == key) return std::string(entry.abbreviation);
    }
  }
  return two_letters;
}

}  // namespace nejvetsi::platform::posix
