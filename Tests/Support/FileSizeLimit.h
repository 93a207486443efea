#pragma once

#include <csignal>
#include <sys/resource.h>

namespace TestSupport {

// A full disk for this process while it lives: no file may grow past `bytes`, so a write past it fails with EFBIG
// as one on a full disk fails with ENOSPC. SIGXFSZ, which would otherwise end the process there, is ignored
// meanwhile. Files already larger stay readable; the limit is lifted when the object goes.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (::getrlimit(RLIMIT_FSIZE, &m_previous) == 0) {
            const rlimit limited{bytes, m_previous.rlim_max};
            m_active = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
        }
    }
    ~FileSizeLimit() { lift(); }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isActive() const { return m_active; }

    void lift()
    {
        if (m_lifted) {
            return;
        }
        m_lifted = true;
        if (m_active) {
            ::setrlimit(RLIMIT_FSIZE, &m_previous);
            m_active = false;
        }
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    rlimit m_previous = {};
    void (*m_previousHandler)(int) = SIG_DFL;
    bool m_active = false;
    bool m_lifted = false;
};

} // namespace TestSupport
