// The program's allocation: every failed allocation is run-time error 1
// (EOutOfMemory, raised as the object made in advance) instead of
// std::bad_alloc. The nothrow forms answer nullptr, as they promise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "runtime/return_address.h"
#include "runtime/run_errors.h"

namespace nejvetsi::runtime {

namespace {

// One attempt after another while a new-handler makes room.
void* TryAllocate(std::size_t size) {
  if (size == 0) size = 1;
  for (;;) {
    void* block = std::malloc(size);
    if (block != nullptr) return block;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) return nullptr;
    handler();
  }
}

// Over-aligned blocks: the block from malloc is padded so that an aligned
// start exists inside it, and the start of the malloc block is kept in the
// word just before the aligned one.
void* TryAllocateAligned(std::size_t size, std::align_val_t alignment) {
  const std::size_t align = static_cast<std::size_t>(alignment);
  const std::size_t padding = align - 1 + sizeof(void*);
  if (size > SIZE_MAX - padding) return nullptr;
  void* raw = TryAllocate(size + padding);
  if (raw == nullptr) return nullptr;
  const uintptr_t first = reinterpret_cast<uintptr_t>(raw) + sizeof(void*);
  const uintptr_t aligned = (first + align - 1) & ~(uintptr_t{align} - 1);
  reinterpret_cast<void**>(aligned)[-1] = raw;
  return reinterpret_cast<void*>(aligned);
}

void FreeAligned(void* block) {
  if (block != nullptr) std::free(static_cast<void**>(block)[-1]);
}

// The throwing forms' answer: the block, or run-time error 1 at address.
void* OrOutOfMemory(void* block, uintptr_t address) {
  if (block == nullptr) RaiseRunError(kRunErrorOutOfMemory, address);
  return block;
}

}  // namespace

}  // namespace nejvetsi::runtime

using nejvetsi::runtime::FreeAligned;
using nejvetsi::runtime::OrOutOfMemory;
using nejvetsi::runtime::TryAllocate;
using nejvetsi::runtime::TryAllocateAligned;

void* operator new(std::size_t size) {
  return OrOutOfMemory(TryAllocate(size), NEJVETSI_RETURN_ADDRESS());
}

void* operator new[](std::size_t size) {
  return OrOutOfMemory(TryAllocate(size), NEJVETSI_RETURN_ADDRESS());
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return TryAllocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return TryAllocate(size);
}

void* operator new(std::size_t size, std::align_val_t alignment) {
  return OrOutOfMemory(TryAllocateAligned(size, alignment),
                       NEJVETSI_RETURN_ADDRESS());
}

void* operator new[](std::size_t size, std::align_val_t alignment) {
  return OrOutOfMemory(TryAllocateAligned(size, alignment),
                       NEJVETSI_RETURN_ADDRESS());
}

void* operator new(std::size_t size, std::align_val_t alignment,
                   const std::nothrow_t&) noexcept {
  return TryAllocateAligned(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t&) noexcept {
  return TryAllocateAligned(size, alignment);
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}

void operator delete(void* block, std::align_val_t) noexcept {
  FreeAligned(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
  FreeAligned(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  FreeAligned(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  FreeAligned(block);
}
void operator delete(void* block, std::align_val_t,
                     const std::nothrow_t&) noexcept {
  FreeAligned(block);
}
void operator delete[](void* block, std::align_val_t,
                       const std::nothrow_t&) noexcept {
  FreeAligned(block);
}
