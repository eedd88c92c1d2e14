#pragma once
// A full disk for the tests: while a FileSizeLimit lives, no file of this
// process grows past the given size, and a write past it fails with EFBIG as
// a write to a full disk fails with ENOSPC.

#include <csignal>

#include <sys/resource.h>

namespace tipwell::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        applied_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool applied() const { return applied_; }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
    bool applied_ = false;
};

}  // namespace tipwell::test
