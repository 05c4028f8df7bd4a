#pragma once
// The builder's heap in large (2 MB) pages where the system gives them on request.

namespace tolvan32 {

// Starts the program again (same process, same arguments) with the C library told to ask
// for large pages for its heap, unless it was started that way or the caller's environment
// already says how the heap should be; returns only when it does not restart.
void RestartWithLargePageHeap(char** argv);

}  // namespace tolvan32
