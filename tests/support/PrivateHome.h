#pragma once
// A test program's own home: a fresh folder, made before any test runs,
// that the program and every program it starts (sox, espeak-ng, praat) see
// as HOME, TMPDIR and the XDG folders, so their settings, caches and
// runtime folders land there; it goes, with all in it, when the program
// ends. ctest runs each test as a program of its own, so each test has its
// own.
//
// The program also works in an empty folder of that home: tests write only
// in their own temp folders, and a file that lands in the working folder
// (a settings file written before its folder was set, say) is named and
// fails the run instead of being left in the build tree. The tests' own
// temp folders (FreshTempDir) are made in the home too, so a passing run
// leaves nothing behind; a failing one keeps its home for a look and says
// where it is.

#include <string>
#include <vector>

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

    // The names of what the tests left in the working folder; each is
    // printed. Empty when the folder could not be made.
    std::vector<std::string> LeftInWorkingFolder() const;

    // The program's exit status from the tests' own: a failure too when
    // they left a file in the working folder. After a failure the home
    // stays when the program ends, and its place is printed then.
    int Finish(int testsResult);

private:
    std::string m_path;
    std::string m_work;  // the working folder, in m_path
    bool m_keep = false;
};

// The home of this test program; empty when there is none.
const std::string& PrivateHomePath();

}  // namespace vocomet::test
