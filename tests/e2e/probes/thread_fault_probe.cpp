// Takes the real terminal as the program does, then faults (SIGSEGV) on a helper thread
// started as the program starts its reader and layout threads: the fault's handler must give
// the terminal back whichever thread faulted. A test program only, never part of vuzoviraz.
//
// Usage: thread_fault_probe. Writes "ready" once the terminal is taken, then faults.
#include <sys/mman.h>

#include <clocale>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

#include "base/helper_thread.h"
#include "console/console.h"
#include "console/terminal/terminal_host.h"

namespace {
/// A write to a page mapped read-only: a real fault, raised by the thread (and no undefined
/// behaviour that a sanitizer would stop at first).
void fault() {
  void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) std::abort();
  *static_cast<volatile char*>(page) = 1;
}
}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
  std::unique_ptr<TerminalHost> terminal = openTerminalHost();
  if (!terminal) {
    std::fputs("thread_fault_probe: no terminal\n", stderr);
    return 2;
  }
  Console console(*terminal, *terminal);
  console.startConsole();
  console.writeText("ready");
  console.flush();
  std::optional<std::thread> helper = startHelperThread(fault);
  if (helper) helper->join();
  terminal->restore();
  return 0;
}
