#include "fsys/heap_settings.h"

#include <malloc.h>

namespace trelk {

void KeepLargeBlocksApart() noexcept {
  // Setting the threshold also turns off its rising; a heap that cannot
  // take the setting keeps its default.
  (void)mallopt(M_MMAP_THRESHOLD, kMappedBlock);
  (void)mallopt(M_TRIM_THRESHOLD, kKeptHeapTop);
}

void ReturnFreePages() noexcept { (void)malloc_trim(0); }

}  // namespace trelk
