#pragma once
// Asking for a cache line before it is written. Room that another processor's cache holds
// (a batch's records, last read by the thread that took the batch) then comes over while the
// work goes on, instead of when a store needs it, when every store behind that one waits too.

/// Asks for the cache line of `at` to be written soon; a hint only, which never faults.
inline void prefetchForWriting(const void* at) {
#if defined(__x86_64__)
  // PREFETCHW (the compiler writes it only for processors named as having it; the x86-64
  // processors without it run it as a no-operation).
  asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(at)));
#else
  __builtin_prefetch(at, 1, 3);
#endif
}
