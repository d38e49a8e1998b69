// How long one cache line takes to go from one processor to another and back, for every
// pair with the first processor this program may run on: the cost each hand-over between the
// program's threads pays, which on a virtual machine moves with where the host puts its
// processors. Prints one line of figures, then one line per processor.
//
// Usage: core_latency [ROUND_TRIPS]   (default 20000 per pair)

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

bool pinTo(int processor) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(processor, &set);
  return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}

/// The processors this process may run on, in order.
std::vector<int> allowedProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> processors;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return processors;
  for (int i = 0; i < CPU_SETSIZE; ++i) {
    if (CPU_ISSET(i, &set)) processors.push_back(i);
  }
  return processors;
}

/// Nanoseconds for one way of the line between `from` and `to`: half of a round trip, the
/// best of three runs of `trips` round trips.
double oneWayNanoseconds(int from, int to, int trips) {
  double best = 0;
  for (int run = 0; run < 3; ++run) {
    alignas(64) std::atomic<int> ball{0};
    std::thread partner([&] {
      pinTo(to);
      for (int i = 0; i < trips; ++i) {
        while (ball.load(std::memory_order_acquire) != 2 * i + 1) {
        }
        ball.store(2 * i + 2, std::memory_order_release);
      }
    });
    pinTo(from);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < trips; ++i) {
      ball.store(2 * i + 1, std::memory_order_release);
      while (ball.load(std::memory_order_acquire) != 2 * i + 2) {
      }
    }
    const auto took = std::chrono::steady_clock::now() - start;
    partner.join();
    const double oneWay = std::chrono::duration<double, std::nano>(took).count() / trips / 2;
    if (run == 0 || oneWay < best) best = oneWay;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int trips = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
  const std::vector<int> processors = allowedProcessors();
  if (processors.size() < 2) {
    std::puts("cache line between processors: one processor only");
    return 0;
  }
  const int first = processors.front();
  std::vector<double> times;
  for (std::size_t i = 1; i < processors.size(); ++i) {
    times.push_back(oneWayNanoseconds(first, processors[i], trips));
  }
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  std::printf("cache line from processor %d: median %.0f ns, %.0f-%.0f ns over %zu others\n",
              first, sorted[sorted.size() / 2], sorted.front(), sorted.back(), sorted.size());
  for (std::size_t i = 0; i < times.size(); ++i) {
    std::printf("  to %d: %.0f ns\n", processors[i + 1], times[i]);
  }
  return 0;
}
