// Whether the host's long double is the x87 80-bit format on an x86 host,
// which makes the host's own unit an oracle for the software arithmetic:
// NEJVETSI_HAVE_X87_LONG_DOUBLE is 1 there and 0 elsewhere.
#ifndef NEJVETSI_TESTS_SUPPORT_HOST_LONG_DOUBLE_H_
#define NEJVETSI_TESTS_SUPPORT_HOST_LONG_DOUBLE_H_

#include <cfloat>

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
#define NEJVETSI_HAVE_X87_LONG_DOUBLE 1
#else
#define NEJVETSI_HAVE_X87_LONG_DOUBLE 0
#endif

#endif  // NEJVETSI_TESTS_SUPPORT_HOST_LONG_DOUBLE_H_
