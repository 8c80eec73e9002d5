#pragma once

// While a TFullDisk lives, no file of this process can grow: the file-size
// limit is 0 and the signal that would end the process is ignored, so every
// write fails as on a full disk, for root as well (root ignores folder
// permissions, not this limit). Both are given back when it goes, so the tests
// that follow are not affected.

#include <csignal>
#include <sys/resource.h>

class TFullDisk
{
public:
    TFullDisk()
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &m_OldAction);
        getrlimit(RLIMIT_FSIZE, &m_OldLimit);
        rlimit full = m_OldLimit;
        full.rlim_cur = 0;
        m_Active = setrlimit(RLIMIT_FSIZE, &full) == 0;
    }
    ~TFullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &m_OldLimit);
        sigaction(SIGXFSZ, &m_OldAction, nullptr);
    }
    TFullDisk(const TFullDisk&) = delete;
    TFullDisk& operator=(const TFullDisk&) = delete;

    // False when the limit could not be set (the test cannot show anything).
    bool Active() const { return m_Active; }

private:
    rlimit m_OldLimit = {};
    struct sigaction m_OldAction = {};
    bool m_Active = false;
};
