// The check that ends every I/O statement: a pending IoStatus code becomes
// run-time error 0, which the ErrorHook turns into the I/O exception.
#ifndef NEJVETSI_RUNTIME_CHECK_IO_H_
#define NEJVETSI_RUNTIME_CHECK_IO_H_

namespace nejvetsi::runtime {

// Ends an I/O statement: with a code pending, run-time error 0 at the code
// address right after this call; otherwise nothing. Leaves IoStatus alone.
[[gnu::noinline]] void CheckIo();

}  // namespace nejvetsi::runtime

#endif  // NEJVETSI_RUNTIME_CHECK_IO_H_
