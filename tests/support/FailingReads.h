#pragma once
// Real read errors for tests: the reads of a file this process has open
// fail with EIO, as a failing disk's do.

#include <string>

namespace vocomet::test {

// Points every descriptor of this process that is open on path at
// /proc/self/mem, whose first megabytes are never mapped: reads there fail
// with EIO. False when that cannot be arranged (no descriptor open on the
// file, or no such reads here).
bool FailReadsOf(const std::string& path);

}  // namespace vocomet::test
