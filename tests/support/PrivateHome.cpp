/*
 * Makes a fresh folder under TMPDIR (or /tmp) and points HOME, TMPDIR, XDG_RUNTIME_DIR and the XDG
 * config, data and cache variables into it, then moves the process into an empty work subfolder.
 * Finish turns anything left in that work folder into a failing status, and the destructor removes
 * the whole folder unless the run failed. While the object lives, PrivateHomePath returns the
 * folder through a global.
 */
#include "support/PrivateHome.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <unistd.h>

namespace vocomet::test {

namespace {
std::string g_home;
}  // namespace

const std::string& PrivateHomePath() { return g_home; }

PrivateHome::PrivateHome() {
    const char* outer = std::getenv("TMPDIR");
    // TMPDIR is read before it is replaced, so the folder is made in the outer temp folder.
    std::string pattern = std::string(outer && *outer ? outer : "/tmp") + "/vocomet-test-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so it needs a writable, null-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp makes it readable by its owner only, as a runtime folder must be.
    if (!mkdtemp(name.data())) {
        std::perror("vocomet tests: cannot make a private home folder");
        return;
    }
    m_path = name.data();
    g_home = m_path;
    namespace fs = std::filesystem;
    for (const char* sub : {"config", "data", "cache"})
        fs::create_directory(fs::path(m_path) / sub);
    setenv("HOME", m_path.c_str(), 1);
    setenv("TMPDIR", m_path.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_path + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (m_path + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (m_path + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", m_path.c_str(), 1);
    const fs::path work = fs::path(m_path) / "work";
    std::error_code ec;
    // The process changes folder only if the work folder was made; an error from either step
    // leaves m_work empty, so LeftInWorkingFolder then reports nothing.
    if (fs::create_directory(work, ec))
        fs::current_path(work, ec);
    if (ec)
        std::fprintf(stderr, "vocomet tests: cannot work in %s: %s\n", work.c_str(), ec.message().c_str());
    else
        m_work = work.string();
}

std::vector<std::string> PrivateHome::LeftInWorkingFolder() const {
    std::vector<std::string> names;
    if (m_work.empty())
        return names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(m_work, ec)) {
        names.push_back(entry.path().filename().string());
        std::fprintf(stderr, "A test left %s in its working folder; tests write only in their temp folders.\n",
                     names.back().c_str());
    }
    return names;
}

int PrivateHome::Finish(int testsResult) {
    // Any leftover file makes the status 1 even when the tests passed.
    const int result = LeftInWorkingFolder().empty() ? testsResult : 1;
    m_keep = result != 0;
    return result;
}

PrivateHome::~PrivateHome() {
    if (m_path.empty())
        return;
    g_home.clear();
    // A failed run keeps everything, including the private temp folders.
    if (m_keep) {
        std::fprintf(stderr, "vocomet tests: the files of this run are kept in %s\n", m_path.c_str());
        return;
    }
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

}  // namespace vocomet::test
