/*
 * Forks a child that becomes Xvfb, reads the display number it picked from a pipe and exports it
 * as DISPLAY for what this process opens next. A positive pid means a child to signal and reap;
 * without one the other methods do nothing.
 */
#include "private_display.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

bool PrivateDisplay::start(std::string* error, bool glx) {
    int fds[2];
    if (::pipe(fds) != 0) {
        *error = "no pipe for Xvfb";
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        *error = "cannot fork for Xvfb";
        return false;
    }
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM); // never outlive the test
        ::close(fds[0]);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // The pipe has no close-on-exec flag, so its write end stays open in Xvfb under this same
        // number.
        const std::string fd = std::to_string(fds[1]);
        // -displayfd: the server takes a free display number and writes it here when ready.
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24",
                 glx ? "+extension" : "-extension", "GLX", "-nolisten", "tcp", "-noreset",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    pid = child;
    ::close(fds[1]);
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    // The number may come in pieces, so read up to the newline. A child that cannot run Xvfb
    // exits, and read's 0 ends the wait early, since the parent has closed its own write end.
    while (number.find('\n') == std::string::npos && ::poll(&ready, 1, 10000) > 0) {
        char buffer[16];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        number.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        stop();
        *error = "Xvfb did not start (is it installed? scripts/deps.sh test)";
        return false;
    }
    // "99\n" becomes DISPLAY ":99".
    number.erase(number.find('\n'));
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

void PrivateDisplay::freeze() {
    if (pid > 0) {
        ::kill(pid, SIGSTOP);
    }
}

void PrivateDisplay::thaw() {
    if (pid > 0) {
        ::kill(pid, SIGCONT);
    }
}

void PrivateDisplay::stop() {
    if (pid > 0) {
        thaw(); // a frozen server would take SIGTERM only once it runs again
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        // A later stop(), as from the destructor, must not signal a reaped pid, which the system
        // may reuse.
        pid = -1;
    }
}
