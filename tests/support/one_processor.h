#pragma once
// A test body run on one processor, or on a few: for the ways of the program that depend on
// how many processors it may use.

#include <gtest/gtest.h>
#include <sched.h>

/// Runs `body` with the calling thread (and the threads it starts) on `count` of the
/// processors it may run on now (the one it runs on first; all of them where there are fewer).
template <typename Body>
void onProcessors(int count, Body body) {
  cpu_set_t before;
  ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
  cpu_set_t chosen;
  CPU_ZERO(&chosen);
  CPU_SET(::sched_getcpu(), &chosen);
  for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&chosen) < count; ++cpu) {
    if (CPU_ISSET(cpu, &before)) CPU_SET(cpu, &chosen);
  }
  ASSERT_EQ(::sched_setaffinity(0, sizeof chosen, &chosen), 0);
  body();
  ASSERT_EQ(::sched_setaffinity(0, sizeof before, &before), 0);
}

/// Runs `body` with the calling thread (and the threads it starts) on one processor.
template <typename Body>
void onOneProcessor(Body body) {
  onProcessors(1, body);
}
