#pragma once
// A test body run on one processor: for the ways of the program that depend on how many
// processors it may use.

#include <gtest/gtest.h>
#include <sched.h>

/// Runs `body` with the calling thread (and the threads it starts) on one processor.
template <typename Body>
void onOneProcessor(Body body) {
  cpu_set_t before;
  ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(::sched_getcpu(), &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  body();
  ASSERT_EQ(::sched_setaffinity(0, sizeof before, &before), 0);
}
