// How the C library's heap treats large blocks, set once at the start of the
// run. By default the first large block given back raises the size from which
// blocks are mapped on their own, up to the size of that block: the 1 MiB
// buffers of the listings' bodies and joins then come from the heap itself,
// and the holes they leave there keep their pages. Over 50,000 directories
// that was a fifth of the run's memory.
#pragma once

namespace trelk {

// Keeps every block of kMappedBlock bytes or more mapped on its own, handed
// back to the host when freed. Blocks below it (the buffer of a listing's
// rewrite, at most 256 KiB) stay in the heap, reused from one listing to the
// next: a mapping made and unmade for each would cost a page fault for every
// page the listing fills.
inline constexpr int kMappedBlock = 512 * 1024;
// And gives the free top of the heap back only once it is this large: at the
// default (128 KiB, fixed once the threshold is set) the buffers of each
// listing, freed at the top, were given back and faulted in again every time.
inline constexpr int kKeptHeapTop = 1024 * 1024;
void KeepLargeBlocksApart() noexcept;

// Gives the host back the whole pages of the heap that are free, wherever
// they lie: for a run that lets go of a large part of what it holds (the
// plan of the conferences it has passed) while it grows in other blocks.
void ReturnFreePages() noexcept;

}  // namespace trelk
