/*
 * Finds every open descriptor of this process whose device and inode match the file at path, and
 * makes each one a duplicate of a descriptor on /proc/self/mem with dup3, so later reads through
 * those numbers fail.
 */
#include "support/FailingReads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace vocomet::test {

bool FailReadsOf(const std::string& path) {
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0)
        return false;
    const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (mem < 0)
        return false;
    char probe[16];
    // Reads at offset 0 are tried first; if they do not fail with EIO, no descriptor is replaced
    // and the result is false.
    const bool eio = ::pread(mem, probe, sizeof probe, 0) < 0 && errno == EIO;
    int replaced = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        struct stat st {};
        // Each entry in /proc/self/fd is named by its descriptor number.
        const int fd = std::atoi(e.path().filename().c_str());
        if (eio && fd != mem && ::fstat(fd, &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino &&
            ::dup3(mem, fd, O_CLOEXEC) == fd)
            ++replaced;
    }
    ::close(mem);
    return replaced > 0;
}

}  // namespace vocomet::test
