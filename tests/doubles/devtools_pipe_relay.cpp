// Stands in for a browser started with --remote-debugging-pipe: the controller launches it as its browser, with the
// debugging pipe as descriptors 3 (what the browser reads) and 4 (what it writes). It connects to the unix socket
// named by its argument --devtools-peer=<path>, where the tests' fake browser (DevToolsPeer) listens, and copies bytes
// both ways until either side closes. When the fake browser closes, the pipe is closed and the relay waits to be ended,
// as a browser that dropped its pipe still runs. Every other argument is the browser's command line and is ignored.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
constexpr int browserReads = 3;
constexpr int browserWrites = 4;

bool writeAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// False once the source has closed or either side failed.
bool copy(int from, int to)
{
    char buffer[64 * 1024];
    ssize_t got = ::read(from, buffer, sizeof buffer);
    while (got < 0 && errno == EINTR)
        got = ::read(from, buffer, sizeof buffer);
    return got > 0 && writeAll(to, buffer, got);
}
} // namespace

int main(int argc, char** argv)
{
    const std::string flag = "--devtools-peer=";
    std::string path;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], flag.c_str(), flag.size()) == 0)
            path = argv[i] + flag.size();
    }
    sockaddr_un address {};
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        std::fprintf(stderr, "devtools_pipe_relay: no --devtools-peer=<socket path>\n");
        return 2;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (peer < 0 || ::connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "devtools_pipe_relay: cannot reach %s: %s\n", path.c_str(), std::strerror(errno));
        return 3;
    }
    pollfd watched[2] = { { browserReads, POLLIN, 0 }, { peer, POLLIN, 0 } };
    for (;;) {
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (watched[0].revents && !copy(browserReads, peer))
            return 0;
        if (watched[1].revents && !copy(peer, browserWrites)) {
            ::close(browserReads);
            ::close(browserWrites);
            for (;;)
                ::pause();
        }
    }
}
