// How the C library's heap treats large blocks, set once at the start of the
// run. By default the first large block given back raises the size from which
// blocks are mapped on their own, so that the 1 MiB buffers of the listings'
// rewrites, made and given back for every listing, come from the heap itself
// thereafter and leave it holding pages it no longer uses; over 50,000
// directories that was a third of the run's memory.
#pragma once

namespace trelk {

// Keeps every block of 128 KiB or more mapped on its own, and handed back to
// the host when freed.
void KeepLargeBlocksApart() noexcept;

}  // namespace trelk
