/*
 * Reads a file in chunks until its end or the cap, without asking for its size first. attribute
 * builds on read and keeps only the first line.
 */
#include "TextFile.h"

#include "Strings.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

std::optional<std::string> TextFile::read(const std::string& path, size_t maxBytes)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char chunk[4096];
    bool cut = false;
    while (true) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int error = errno;
            ::close(fd);
            // Restored because close may have changed the errno the caller is promised.
            errno = error;
            return std::nullopt;
        }
        if (n == 0)
            break;
        size_t room = maxBytes - text.size();
        text.append(chunk, std::min(static_cast<size_t>(n), room));
        // Only a byte beyond the cap counts as a cut: with maxBytes 4096, a file of exactly 4096
        // bytes leaves room 0, then reads 0 and is returned whole.
        if (static_cast<size_t>(n) > room) {
            cut = true;
            break;
        }
    }
    ::close(fd);
    if (cut) {
        size_t lastLineEnd = text.rfind('\n');
        text.resize(lastLineEnd == std::string::npos ? 0 : lastLineEnd + 1);
    }
    return text;
}

std::string TextFile::attribute(const std::string& path)
{
    auto text = read(path, 4096);
    if (!text)
        return {};
    return Strings::trim(text->substr(0, text->find('\n')));
}
