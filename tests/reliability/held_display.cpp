/*
 * Stands in for an X display that accepts a client but leaves it unanswered until told otherwise.
 * The constructor listens on a free display number, clientWaiting() accepts one client and keeps
 * its first bytes, and letGo() replays them to a real display and starts a thread that relays both
 * ways. letGo() therefore has to follow a successful clientWaiting().
 */
#include "held_display.h"

#include <cstddef>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The first byte of sun_path stays zero, which puts the name in Linux's abstract namespace, with
// no file on disk. Such names have no terminator, so the length must be exact:
// "/tmp/.X11-unix/X7000" counts 20 bytes plus the leading zero.
sockaddr_un displaySocket(int number, socklen_t* length) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    path.copy(address.sun_path + 1, sizeof address.sun_path - 2);
    *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    return address;
}

// send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished peer into
// false instead of a SIGPIPE.
bool sendAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

} // namespace

HeldDisplay::HeldDisplay() {
    // The process id spreads the starting point: pid 12345 tries 7345 first, then upwards to 8999
    // while numbers are taken.
    for (int n = 7000 + ::getpid() % 1000; n < 9000 && number < 0; ++n) {
        listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        socklen_t length = 0;
        const sockaddr_un address = displaySocket(n, &length);
        if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
            ::listen(listener, 4) == 0) {
            number = n;
        } else {
            ::close(listener);
            listener = -1;
        }
    }
}

HeldDisplay::~HeldDisplay() {
    // The relay thread uses client, so it is joined before the descriptors are closed.
    stopping = true;
    if (relaying.joinable()) {
        relaying.join();
    }
    for (int fd : {client, listener}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool HeldDisplay::clientWaiting(std::chrono::duration<double> timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (greeting.size() < 12 && std::chrono::steady_clock::now() < deadline) {
        // Until a client is accepted the listener is polled, then the client itself, in slices of
        // 100 ms so that the deadline is noticed.
        pollfd wait{client >= 0 ? client : listener, POLLIN, 0};
        if (::poll(&wait, 1, 100) <= 0) {
            continue;
        }
        if (client < 0) {
            client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            continue;
        }
        char bytes[64];
        const ssize_t got = ::read(client, bytes, sizeof bytes);
        if (got <= 0) {
            return false;
        }
        greeting.append(bytes, static_cast<std::size_t>(got));
    }
    return greeting.size() >= 12;
}

bool HeldDisplay::letGo(const std::string& display) {
    if (client < 0 || display.size() < 2 || display[0] != ':') {
        return false;
    }
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t length = 0;
    // std::stoi stops at the dot, so ":99.0" gives display 99.
    const sockaddr_un address = displaySocket(std::stoi(display.substr(1)), &length);
    if (::connect(server, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        !sendAll(server, greeting.data(), greeting.size())) {
        ::close(server);
        return false;
    }
    relaying = std::thread([this, server] { relay(server); });
    return true;
}

void HeldDisplay::relay(int server) {
    pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    char bytes[65536];
    while (!stopping) {
        // The timeout lets the loop see stopping even when both ends are silent.
        if (::poll(ends, 2, 100) <= 0) {
            continue;
        }
        bool open = true;
        for (int i = 0; i < 2 && open; ++i) {
            if (ends[i].revents == 0) {
                continue;
            }
            const ssize_t got = ::read(ends[i].fd, bytes, sizeof bytes);
            // Each end's bytes go to the other, index 1 - i; an end of file or an error on either
            // side ends the relay.
            open = got > 0 && sendAll(ends[1 - i].fd, bytes, static_cast<std::size_t>(got));
        }
        if (!open) {
            break;
        }
    }
    ::close(server);
}
