#include "engine/core/files.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nl {

bool readRegularFile(const std::string& path, size_t maxBytes, std::string& out,
                     std::string& error) {
    // Non-blocking, so that opening a FIFO with no writer returns at once; the kind is then
    // taken from the open file itself, never from the path a moment before.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) {
        error = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "it is a folder, not a file" : "it is not a regular file";
        ok = false;
    } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        error = "it is larger than " + std::to_string(maxBytes / (1024 * 1024)) + " MB";
        ok = false;
    }
    std::string bytes;
    // Read to the limit and one byte past it: a file that grows meanwhile is refused too.
    char buf[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            ok = false;
        } else if (n == 0) {
            break;
        } else if (bytes.size() + static_cast<size_t>(n) > maxBytes) {
            error = "it is larger than " + std::to_string(maxBytes / (1024 * 1024)) + " MB";
            ok = false;
        } else {
            bytes.append(buf, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    if (ok) out = std::move(bytes);
    return ok;
}

}  // namespace nl
