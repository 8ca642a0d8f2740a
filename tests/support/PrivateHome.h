#pragma once
// A test program's own home: a fresh folder, made before any test runs,
// that the program and every program it starts (sox, espeak-ng, praat) see
// as HOME, TMPDIR and the XDG folders, so their settings, caches and
// runtime folders land there; it goes, with all in it, when the program
// ends. ctest runs each test as a program of its own, so each test has its
// own.

#include <string>

namespace vocomet::test {

class PrivateHome {
public:
    PrivateHome();
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    // Empty when the folder could not be made (the environment is then
    // left as it was).
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace vocomet::test
