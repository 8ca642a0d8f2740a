#include "platform/ScratchRun.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "platform/File.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

struct Run {
    std::mutex mutex;
    std::string folder;
    std::string recordName;  // the record's file name in folder
    int folderFd = -1;       // the folder itself, for its lock
    int recordFd = -1;       // this run's record, locked while the run lasts
};

Run& TheRun() {
    // Never destroyed: a late scratch file may be noted while the program ends.
    static Run* run = new Run;
    return *run;
}

bool Lock(int fd, int operation) {
    while (::flock(fd, operation) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

class FolderLock {
public:
    FolderLock(int fd, int operation) : m_fd(fd), m_locked(fd >= 0 && Lock(fd, operation)) {}
    ~FolderLock() {
        if (m_locked)
            ::flock(m_fd, LOCK_UN);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool Locked() const { return m_locked; }

private:
    int m_fd;
    bool m_locked;
};

// The names in a record. Only whole lines count: a run that died while
// writing a line may have left part of a path, which could name another file.
std::vector<std::string> ReadNames(int fd) {
    std::string text;
    char buffer[8192];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    std::vector<std::string> names;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        if (end > start)
            names.push_back(text.substr(start, end - start));
    return names;
}

bool AllDigits(const std::string& text, std::size_t from, std::size_t to) {
    if (from >= to || to > text.size())
        return false;
    for (std::size_t i = from; i < to; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The names this program gives its scratch files in the temp folder:
// "$$TempFile" and a number, perhaps followed by an intensity curve's
// "_Int#" and a channel number or the clipboard's "__Edit"; and the undo
// copies, a document's title followed by "@@tmp".
bool IsScratchName(const std::string& name) {
    if (name.find('/') != std::string::npos || name == "." || name == "..")
        return false;
    if (EndsWith(name, "@@tmp"))
        return true;
    static const std::string kData = "$$TempFile";
    if (name.compare(0, kData.size(), kData) != 0)
        return false;
    std::size_t end = kData.size();
    while (end < name.size() && name[end] >= '0' && name[end] <= '9')
        ++end;
    if (end == kData.size())
        return false;
    const std::string rest = name.substr(end);
    static const std::string kCurve = "_Int#";
    return rest.empty() || rest == "__Edit" ||
           (rest.compare(0, kCurve.size(), kCurve) == 0 && AllDigits(rest, kCurve.size(), rest.size()));
}

// The process id in the name of a file written beside its target and then
// renamed over it, "<target name>.~<16 hex digits>-<process id>-<number>.tmp";
// 0 for any other name.
pid_t WriterOf(const std::string& name) {
    static const std::string kEnd = ".tmp";
    constexpr std::size_t kMarkDigits = 16;
    if (!EndsWith(name, kEnd))
        return 0;
    const std::size_t at = name.rfind(".~");
    if (at == std::string::npos || at == 0)
        return 0;
    const std::size_t mark = at + 2;
    const std::size_t pid = mark + kMarkDigits + 1;
    if (pid >= name.size() || name[pid - 1] != '-')
        return 0;
    for (std::size_t i = mark; i < mark + kMarkDigits; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])))
            return 0;
    const std::size_t dash = name.find('-', pid);
    const std::size_t last = name.size() - kEnd.size();
    if (dash == std::string::npos || !AllDigits(name, pid, dash) || !AllDigits(name, dash + 1, last) ||
        dash - pid > 9)
        return 0;
    return static_cast<pid_t>(std::stol(name.substr(pid, dash - pid)));
}

// True when path names a regular file (not a link, not a folder) of this
// program's user; st is what it names.
bool IsOwnFile(const std::string& path, struct stat& st) {
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// A file an ended run's record names is removed only when it is one of this
// user's scratch files directly inside the record's folder: a record can be
// written by anyone who can write the folder, and must not name anything else.
bool IsLeftover(const std::string& folder, const std::string& path) {
    const fs::path named(path);
    struct stat st {};
    return named.parent_path().string() == folder && IsScratchName(named.filename().string()) &&
           IsOwnFile(path, st);
}

struct Record {
    std::string path;
    int fd = -1;
    bool ended = false;  // its run no longer holds the lock
    std::vector<std::string> names;
};

// The records in folder other than ownName, those of this user only: another
// user's record is none of this run's business. To be called under the
// folder's exclusive lock; the records of ended runs come back locked.
std::vector<Record> ReadRecords(const std::string& folder, const std::string& ownName) {
    std::vector<Record> records;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kScratchRunPrefix, 0) != 0 || name == ownName)
            continue;
        Record r;
        r.path = it->path().string();
        r.fd = ::open(r.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (r.fd < 0)
            continue;
        struct stat st {};
        if (::fstat(r.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            ::close(r.fd);
            continue;
        }
        r.ended = ::flock(r.fd, LOCK_EX | LOCK_NB) == 0;
        r.names = ReadNames(r.fd);
        records.push_back(std::move(r));
    }
    return records;
}

// Removes the files of the ended runs' records in folder (and ownNames, when
// given) that no running instance names, then the ended records; closes
// them all.
void RemoveLeftovers(const std::string& folder, std::vector<Record>& records,
                     const std::vector<std::string>* ownNames) {
    std::set<std::string> inUse;
    for (const Record& r : records)
        if (!r.ended)
            inUse.insert(r.names.begin(), r.names.end());
    for (Record& r : records) {
        if (r.ended) {
            for (const std::string& name : r.names)
                if (!inUse.count(name) && IsLeftover(folder, name))
                    RemoveFileInBackground(name);
            ::unlink(r.path.c_str());
        }
        ::close(r.fd);
    }
    if (ownNames)
        for (const std::string& name : *ownNames)
            if (!inUse.count(name))
                RemoveFileInBackground(name);
}

// Removes the files in folder that a write beside its target left when its
// process was killed: those whose process has ended and which no write holds
// (it locks its file; a process in another process namespace may show the
// same id as an ended one). A process that now has the id keeps the file.
void RemoveDeadWritersFiles(const std::string& folder) {
    std::vector<std::string> candidates;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const pid_t writer = WriterOf(name);
        if (writer > 0 && ::kill(writer, 0) != 0 && errno == ESRCH)
            candidates.push_back(it->path().string());
    }
    for (const std::string& path : candidates) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held {};
        struct stat named {};
        const bool leftover = ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
                              ::flock(fd, LOCK_EX | LOCK_NB) == 0 && IsOwnFile(path, named) &&
                              named.st_dev == held.st_dev && named.st_ino == held.st_ino;
        // A scratch file whose making was cut short before it was noted is
        // the same file as its target (see ReserveScratchFile); a file written
        // to be renamed never is.
        const std::string target = path.substr(0, path.rfind(".~"));
        struct stat made {};
        const bool unnoted =
            leftover && IsOwnFile(target, made) && made.st_dev == held.st_dev && made.st_ino == held.st_ino;
        ::close(fd);
        if (unnoted)
            RemoveFileInBackground(target);
        if (leftover)
            RemoveFileInBackground(path);
    }
}

bool CreateExclusive(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

void EndLocked(Run& run) {
    if (run.recordFd < 0)
        return;
    {
        FolderLock lock(run.folderFd, LOCK_EX);
        const std::vector<std::string> own = ReadNames(run.recordFd);
        std::vector<Record> records = ReadRecords(run.folder, run.recordName);
        RemoveLeftovers(run.folder, records, &own);
        ::unlink((fs::path(run.folder) / run.recordName).c_str());
    }
    ::close(run.recordFd);
    ::close(run.folderFd);
    run.recordFd = run.folderFd = -1;
    run.folder.clear();
    run.recordName.clear();
    WaitForBackgroundCloses();
}

std::string FullPath(const std::string& path) {
    std::error_code ec;
    fs::path full = fs::absolute(path, ec);
    if (ec)
        return {};
    full = full.lexically_normal();
    // A folder named with a closing slash: the same folder as without it.
    if (!full.has_filename() && full.has_relative_path())
        full = full.parent_path();
    return full.string();
}

bool WriteAll(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes path into the run's record; the run's mutex held, the folder
// locked.
void NoteLocked(Run& run, const std::string& path) {
    const std::string full = FullPath(path);
    if (full.empty() || full.find('\n') != std::string::npos)
        return;
    WriteAll(run.recordFd, full + '\n');
}

}  // namespace

bool BeginScratchRun(const std::string& folder) {
    Run& run = TheRun();
    std::lock_guard guard(run.mutex);
    const std::string full = FullPath(folder);
    if (full.empty())
        return false;
    if (run.recordFd >= 0) {
        if (run.folder == full)
            return true;
        EndLocked(run);
    }
    const int folderFd = ::open(full.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return false;
    int recordFd = -1;
    std::string recordName;
    {
        FolderLock lock(folderFd, LOCK_EX);
        if (lock.Locked()) {
            std::vector<Record> records = ReadRecords(full, std::string());
            RemoveLeftovers(full, records, nullptr);
            RemoveDeadWritersFiles(full);
            // A live run of another process with the same id (another process
            // namespace sharing the folder) keeps its record: take another name.
            const std::string base = kScratchRunPrefix + std::to_string(::getpid());
            for (int k = 1; k <= 100 && recordFd < 0; ++k) {
                recordName = k == 1 ? base : base + "-" + std::to_string(k);
                const std::string path = (fs::path(full) / recordName).string();
                // Never through a link, nor into another user's file: what
                // the record names is removed when this run ends.
                const int fd =
                    ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
                if (fd < 0)
                    continue;
                struct stat st {};
                if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                    ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::ftruncate(fd, 0) == 0)
                    recordFd = fd;
                else
                    ::close(fd);
            }
        }
    }
    if (recordFd < 0) {
        ::close(folderFd);
        return false;
    }
    run.folder = full;
    run.recordName = recordName;
    run.folderFd = folderFd;
    run.recordFd = recordFd;
    return true;
}

bool MakeScratchFile(const std::string& path, const std::function<bool()>& make) {
    Run& run = TheRun();
    std::lock_guard guard(run.mutex);
    if (run.recordFd < 0)
        return make();
    // No sweep can come between the making and the note: it would find a
    // file that only an ended run's record names.
    FolderLock lock(run.folderFd, LOCK_SH);
    if (!make())
        return false;
    NoteLocked(run, path);
    return true;
}

bool ReserveScratchFile(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    // The file is made under a name that carries this process's id and then
    // linked to path, which fails when path is taken. A kill before the note
    // leaves that name beside it, and the next start, seeing the process
    // ended, removes both.
    char mark[17];
    std::snprintf(mark, sizeof mark, "%016llx", static_cast<unsigned long long>(std::hash<std::string>{}(path)));
    const std::string held = path + ".~" + mark + "-" + std::to_string(::getpid()) + "-" +
                             std::to_string(counter.fetch_add(1)) + ".tmp";
    const int fd = ::open(held.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return MakeScratchFile(path, [&path] { return CreateExclusive(path); });
    // Locked, so a start in another process namespace leaves it alone.
    ::flock(fd, LOCK_EX | LOCK_NB);
    const bool made = MakeScratchFile(path, [&] {
        if (::link(held.c_str(), path.c_str()) == 0)
            return true;
        return errno != EEXIST && CreateExclusive(path);  // a file system without links
    });
    ::unlink(held.c_str());
    ::close(fd);
    return made;
}

void EndScratchRun() {
    Run& run = TheRun();
    std::lock_guard guard(run.mutex);
    EndLocked(run);
}

}  // namespace platform
