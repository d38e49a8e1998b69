#include "run/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

void openClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one: those below it are open.
    const int opened = ::open("/dev/null", O_RDWR | O_NOCTTY);
    if (opened != fd && opened >= 0) ::close(opened);
  }
}
