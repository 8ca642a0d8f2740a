#include "support/PrivateHome.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <unistd.h>

namespace vocomet::test {

PrivateHome::PrivateHome() {
    const char* outer = std::getenv("TMPDIR");
    std::string pattern = std::string(outer && *outer ? outer : "/tmp") + "/vocomet-test-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp makes it readable by its owner only, as a runtime folder must be.
    if (!mkdtemp(name.data())) {
        std::perror("vocomet tests: cannot make a private home folder");
        return;
    }
    m_path = name.data();
    namespace fs = std::filesystem;
    for (const char* sub : {"config", "data", "cache"})
        fs::create_directory(fs::path(m_path) / sub);
    setenv("HOME", m_path.c_str(), 1);
    setenv("TMPDIR", m_path.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_path + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (m_path + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (m_path + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", m_path.c_str(), 1);
}

PrivateHome::~PrivateHome() {
    if (m_path.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

}  // namespace vocomet::test
