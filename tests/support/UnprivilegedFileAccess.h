#pragma once
// Makes the calling thread's file access that of an ordinary user ("nobody") for its lifetime, so a
// test run as root can still meet a file it has no permission to read. Only the file-system ids of
// this one thread change (setfsuid); everything else stays root. Outside root it does nothing: the
// process is an ordinary user already.
#include <sys/fsuid.h>
#include <sys/types.h>
#include <unistd.h>

namespace test_support {

inline constexpr uid_t kNobodyId = 65534;

class UnprivilegedFileAccess {
public:
    UnprivilegedFileAccess() : active_(::geteuid() == 0) {
        if (!active_) return;
        ::setfsgid(kNobodyId);
        ::setfsuid(kNobodyId);
    }
    ~UnprivilegedFileAccess() {
        if (!active_) return;
        ::setfsuid(0);
        ::setfsgid(0);
    }
    UnprivilegedFileAccess(const UnprivilegedFileAccess&) = delete;
    UnprivilegedFileAccess& operator=(const UnprivilegedFileAccess&) = delete;

private:
    bool active_;
};

} // namespace test_support
