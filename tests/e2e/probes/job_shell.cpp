// A shell's job control in miniature, for the tests of stopping and continuing: runs the
// program argv[1] (with the arguments after it) as the foreground job in a process group of
// its own, and writes the job's process number to the file "job.pid". When the job stops it
// takes the terminal back, says "[1]+ Stopped" and reads a line: "bg" continues the job in
// the background, any other line puts it in the foreground again and continues it (fg).
// Ends with the job's exit status, or 128 + the signal that ended it.
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace {
constexpr int terminal = STDIN_FILENO;

void say(const std::string& text) {
  std::cout << text << std::flush;
}

/// The job's end as an exit status.
int statusOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  // A shell may hand the terminal on while it is not in the foreground itself.
  std::signal(SIGTTOU, SIG_IGN);
  const pid_t job = ::fork();
  if (job < 0) return 2;
  if (job == 0) {
    ::setpgid(0, 0);
    ::tcsetpgrp(terminal, ::getpgrp());
    std::signal(SIGTTOU, SIG_DFL);
    ::execv(argv[1], argv + 1);
    ::_exit(127);
  }
  ::setpgid(job, job);
  ::tcsetpgrp(terminal, job);
  std::ofstream("job.pid") << job << '\n';
  for (;;) {
    int status = 0;
    if (::waitpid(job, &status, WUNTRACED) < 0) return 2;
    if (!WIFSTOPPED(status)) return statusOf(status);
    ::tcsetpgrp(terminal, ::getpgrp());
    say("\n[1]+ Stopped\n");
    std::string line;
    if (!std::getline(std::cin, line)) return 2;
    if (line != "bg") ::tcsetpgrp(terminal, job);
    ::kill(-job, SIGCONT);
  }
}
