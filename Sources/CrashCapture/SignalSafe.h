#pragma once

#include <cstddef>
#include <cstdint>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

// What the crash handler may call: raw system calls (no library wrapper, no interceptor of a sanitizer in the way)
// and small helpers over caller-owned buffers. Nothing here allocates, locks or touches errno-dependent state.
namespace CrashCapture::SignalSafe {

inline int openFile(const char *path, int flags, int mode = 0)
{
    return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

inline int openFileAt(int directory, const char *name, int flags, int mode = 0)
{
    return static_cast<int>(::syscall(SYS_openat, directory, name, flags, mode));
}

inline long readSome(int fd, void *buffer, std::size_t size)
{
    return ::syscall(SYS_read, fd, buffer, size);
}

inline bool writeAll(int fd, const void *data, std::size_t size)
{
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    while (size > 0) {
        const long written = ::syscall(SYS_write, fd, bytes, size);
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

inline void closeFile(int fd)
{
    ::syscall(SYS_close, fd);
}

// Appends `text` at `out[at]`, keeping the result terminated within `capacity`; returns the new length.
inline std::size_t append(char *out, std::size_t at, std::size_t capacity, const char *text)
{
    while (*text != '\0' && at + 1 < capacity) {
        out[at++] = *text++;
    }
    if (at < capacity) {
        out[at] = '\0';
    }
    return at;
}

inline std::size_t appendDecimal(char *out, std::size_t at, std::size_t capacity, std::uint64_t value)
{
    char digits[24];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    char text[24];
    for (std::size_t i = 0; i < count; ++i) {
        text[i] = digits[count - 1 - i];
    }
    text[count] = '\0';
    return append(out, at, capacity, text);
}

} // namespace CrashCapture::SignalSafe
