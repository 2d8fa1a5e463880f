#include "cli/StandardStreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace cli {

void reserveStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // Opened for reading only, the stand-in makes a write to the stream fail with EBADF,
        // as it would have while closed. open() takes the lowest free number: this one.
        const int standIn = ::open("/dev/null", O_RDONLY);
        if (standIn != fd && standIn >= 0) ::close(standIn);
    }
}

void failWritesOverFileSizeLimit() { std::signal(SIGXFSZ, SIG_IGN); }

int writeErrno(int crtErrno) { return crtErrno; }

}  // namespace cli
