#include "platform/posix/interrupted_frame_call.h"

#if defined(__powerpc64__)

#include <signal.h>

#include <cstddef>

#if _CALL_ELF != 2 || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the frame description is written for ppc64el (ELFv2, little-endian)"
#endif

// Where the context keeps the registers, as literal numbers for the
// assembler, held to the C library's own layout here.
#define NEJVETSI_GP_REGS 232
#define NEJVETSI_FP_REGS 616
#define NEJVETSI_V_REGS 880
static_assert(offsetof(ucontext_t, uc_mcontext.gp_regs) == NEJVETSI_GP_REGS);
static_assert(offsetof(ucontext_t, uc_mcontext.fp_regs) == NEJVETSI_FP_REGS);
static_assert(offsetof(ucontext_t, uc_mcontext.v_regs) == NEJVETSI_V_REGS);
static_assert(PT_NIP == 32 && PT_LNK == 36 && PT_CCR == 38);
#define NEJVETSI_TEXT(x) #x
#define NEJVETSI_NUMBER(x) NEJVETSI_TEXT(x)

extern "C" void nejvetsi_call_in_interrupted_frame(
    const ucontext_t* context, nejvetsi::platform::FaultRaiser raiser,
    const nejvetsi::platform::FaultRecord* record);

// The frame keeps the context's address at 32(r1); from the call of the
// raiser on, its unwind information reads everything through it:
//   the CFA          the interrupted stack pointer, gp_regs[1]
//   r2, r14-r31      gp_regs[n]       (the TOC, the saved registers)
//   f14-f31          fp_regs[n]       (DWARF columns 46-63)
//   v20-v31          (*v_regs)[n]     (columns 97-108; every ppc64el
//                                      processor has them, so the kernel
//                                      and qemu always fill v_regs)
//   LR, CR2-CR4      gp_regs[PT_LNK], the low word of gp_regs[PT_CCR]
//   return address   gp_regs[PT_NIP], in column 67, the column the kernel's
//                    own trampoline uses for it
// and it is a signal frame (.cfi_signal_frame), so that the unwinder looks
// up the faulting instruction itself, not the one before it. Each rule is
// DW_CFA_expression (0x10) column, length, DW_OP_breg1 32 (0x71 0x20),
// DW_OP_deref (0x06), DW_OP_plus_uconst (0x23) with a two-byte offset.
asm(".set nejvetsi_gp_regs, " NEJVETSI_NUMBER(NEJVETSI_GP_REGS) "\n"
    ".set nejvetsi_fp_regs, " NEJVETSI_NUMBER(NEJVETSI_FP_REGS) "\n"
    ".set nejvetsi_v_regs, " NEJVETSI_NUMBER(NEJVETSI_V_REGS) "\n"
    R"(
	.macro nejvetsi_saved column, offset
	.if (\offset) < 128 || (\offset) >= 16384
	.error "a saved register's offset must take two bytes"
	.endif
	.cfi_escape 0x10, \column, 6, 0x71, 0x20, 0x06, 0x23, ((\offset) & 0x7f) | 0x80, (\offset) >> 7
	.endm
	.macro nejvetsi_saved_vector column, index
	.cfi_escape 0x10, \column, 10, 0x71, 0x20, 0x06, 0x23, (nejvetsi_v_regs & 0x7f) | 0x80, nejvetsi_v_regs >> 7, 0x06, 0x23, ((16 * \index) & 0x7f) | 0x80, (16 * \index) >> 7
	.endm

	.pushsection .text
	.p2align 4
	.globl nejvetsi_call_in_interrupted_frame
	.hidden nejvetsi_call_in_interrupted_frame
	.type nejvetsi_call_in_interrupted_frame, @function
nejvetsi_call_in_interrupted_frame:
	.cfi_startproc
	.cfi_signal_frame
	.cfi_return_column 67
	.cfi_register 67, 65
	mflr 0
	.cfi_register 67, 0
	std 0, 16(1)
	.cfi_offset 67, 16
	stdu 1, -48(1)
	.cfi_def_cfa_offset 48
	std 2, 24(1)
	std 3, 32(1)
	.cfi_remember_state
	.cfi_escape 0x0f, 7, 0x71, 0x20, 0x06, 0x23, ((nejvetsi_gp_regs + 8) & 0x7f) | 0x80, (nejvetsi_gp_regs + 8) >> 7, 0x06
	nejvetsi_saved 2, nejvetsi_gp_regs + 8 * 2
	.irp n, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31
	nejvetsi_saved \n, nejvetsi_gp_regs + 8 * \n
	nejvetsi_saved 32 + \n, nejvetsi_fp_regs + 8 * \n
	.endr
	.irp n, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31
	nejvetsi_saved_vector 77 + \n, \n
	.endr
	nejvetsi_saved 65, nejvetsi_gp_regs + 8 * 36
	nejvetsi_saved 70, nejvetsi_gp_regs + 8 * 38
	nejvetsi_saved 71, nejvetsi_gp_regs + 8 * 38
	nejvetsi_saved 72, nejvetsi_gp_regs + 8 * 38
	nejvetsi_saved 67, nejvetsi_gp_regs + 8 * 32
	mr 12, 4
	mtctr 12
	mr 3, 5
	bctrl
	.cfi_restore_state
	ld 2, 24(1)
	addi 1, 1, 48
	.cfi_def_cfa_offset 0
	ld 0, 16(1)
	mtlr 0
	blr
	.cfi_endproc
	.size nejvetsi_call_in_interrupted_frame, . - nejvetsi_call_in_interrupted_frame
	.popsection
	.purgem nejvetsi_saved
	.purgem nejvetsi_saved_vector
)");

namespace nejvetsi::platform {

void CallInInterruptedFrame(const ucontext_t& context, FaultRaiser raiser,
                            const FaultRecord& record) {
  nejvetsi_call_in_interrupted_frame(&context, raiser, &record);
}

}  // namespace nejvetsi::platform

#endif  // __powerpc64__
