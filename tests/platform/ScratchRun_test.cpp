#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/BinaryFile.h"
#include "platform/File.h"
#include "platform/ScratchRun.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;
using namespace platform;

// The system's link, with a pause a test can put right after it: the moment
// a scratch file is there under its name.
namespace {
std::function<void(const char* to)> g_afterLink;
}

extern "C" int link(const char* from, const char* to) noexcept {
    using Link = int (*)(const char*, const char*);
    static const Link system = reinterpret_cast<Link>(::dlsym(RTLD_NEXT, "link"));
    const int result = system(from, to);
    const int error = errno;
    if (result == 0 && g_afterLink)
        g_afterLink(to);
    errno = error;
    return result;
}

namespace {

// Notes a name in this run's record whether or not a file is there (a file
// made under it, gone since, or made only after the note).
void NoteScratchFile(const std::string& path) {
    MakeScratchFile(path, [] { return true; });
}

std::string Make(const std::string& dir, const std::string& name) {
    const std::string path = (fs::path(dir) / name).string();
    vocomet::test::WriteAll(path, "scratch");
    return path;
}

// A record of another instance, written by hand; while `held` is open with
// its lock, that instance counts as running (flock locks of separate opens
// conflict even within one process).
struct OtherRun {
    std::string path;
    int held = -1;
    OtherRun(const std::string& dir, const std::string& name, const std::string& text, bool running)
        : path((fs::path(dir) / name).string()) {
        vocomet::test::WriteAll(path, text);
        if (running) {
            held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            EXPECT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        }
    }
    ~OtherRun() {
        if (held >= 0)
            ::close(held);
    }
};

// The id of a process that has ended (and been reaped).
pid_t EndedProcessId() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// True when process waits for a file lock (a blocked lock shows as "->" in
// the system's lock table).
bool WaitsForALock(pid_t process) {
    std::ifstream table("/proc/locks");
    const std::string id = " " + std::to_string(process) + " ";
    for (std::string line; std::getline(table, line);)
        if (line.find("->") != std::string::npos && line.find(id) != std::string::npos)
            return true;
    return false;
}

class ScratchRunTest : public ::testing::Test {
protected:
    void SetUp() override { dir = fs::absolute(vocomet::test::FreshTempDir()).string(); }
    void TearDown() override { EndScratchRun(); }
    std::string dir;
};

TEST_F(ScratchRunTest, ARunThatDiedLeavesNothingForTheNextStart) {
    const std::string keep = Make(dir, "VocometConf.cfg");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The first run makes its scratch files and is killed before its exit.
        if (!BeginScratchRun(dir))
            ::_exit(2);
        for (const char* name : {"$$TempFile1", "$$TempFile1_Int#1", "$$TempFile2"}) {
            const std::string path = dir + "/" + name;
            NoteScratchFile(path);
            vocomet::test::WriteAll(path, "data");
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(vocomet::test::FolderListing(dir).size(), 5u) << "three files, the record and the settings";

    ASSERT_TRUE(BeginScratchRun(dir));
    std::set<std::string> left = vocomet::test::FolderListing(dir);
    EXPECT_EQ(left.count("VocometConf.cfg"), 1u);
    EXPECT_EQ(left.size(), 2u) << "the settings file and this run's record only";
    EXPECT_TRUE(fs::exists(keep));
}

TEST_F(ScratchRunTest, FilesOfARunningInstanceStayEvenWhenAnEndedRunNamedThemToo) {
    const std::string live = Make(dir, "$$TempFile1");
    const std::string dead = Make(dir, "$$TempFile2");
    const std::string cut = Make(dir, "$$TempFile3");
    const std::string unnamed = Make(dir, "$$TempFile4");
    // The ended run used $$TempFile1 once (now the running one's), and died
    // while it wrote its last line, so "$$TempFile3" is only part of a name.
    OtherRun running(dir, "$$TempRun4242", live + "\n", true);
    OtherRun ended(dir, "$$TempRun77", live + "\n" + dead + "\n" + cut.substr(0, cut.size() - 1), false);

    ASSERT_TRUE(BeginScratchRun(dir));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(cut)) << "a cut line names no file";
    EXPECT_TRUE(fs::exists(unnamed)) << "a file no record names is nobody's to remove";
    EXPECT_FALSE(fs::exists(ended.path));
    EXPECT_TRUE(fs::exists(running.path));
}

TEST_F(ScratchRunTest, TheEndRemovesWhatThisRunLeftButNotWhatARunningInstanceUses) {
    ASSERT_TRUE(BeginScratchRun(dir));
    const std::string mine = dir + "/$$TempFile1";
    const std::string shared = dir + "/$$TempFile2";
    const std::string gone = dir + "/$$TempFile3";
    for (const std::string& p : {mine, shared, gone})
        NoteScratchFile(p);
    Make(dir, "$$TempFile1");
    Make(dir, "$$TempFile2");
    // $$TempFile3 was never made (its name was taken, or the create failed).
    OtherRun running(dir, "$$TempRun4242", shared + "\n", true);
    const std::set<std::string> before = vocomet::test::FolderListing(dir);
    ASSERT_EQ(before.size(), 4u);

    EndScratchRun();
    EXPECT_FALSE(fs::exists(mine));
    EXPECT_TRUE(fs::exists(shared));
    EXPECT_EQ(vocomet::test::FolderListing(dir), (std::set<std::string>{"$$TempFile2", "$$TempRun4242"}));
    NoteScratchFile(mine);  // after the end: noted nowhere, harmless
}

TEST_F(ScratchRunTest, ARunMovesWithItsFolderAndANameIsNotedWithItsFullPath) {
    const std::string other = dir + "-second";
    fs::remove_all(other);
    fs::create_directories(other);
    ASSERT_TRUE(BeginScratchRun(dir));
    ASSERT_TRUE(BeginScratchRun(dir)) << "the same folder again changes nothing";
    NoteScratchFile(dir + "/./$$TempFile1");
    Make(dir, "$$TempFile1");
    // Another folder: the run in the first one ends and clears its files.
    ASSERT_TRUE(BeginScratchRun(other));
    EXPECT_TRUE(vocomet::test::FolderListing(dir).empty());
    EXPECT_EQ(vocomet::test::FolderListing(other).size(), 1u);
    EXPECT_FALSE(BeginScratchRun(dir + "/missing"));
}

TEST_F(ScratchRunTest, AFileRemovedOnReleaseGoesOnlyWhileItIsStillTheSameFile) {
    const std::string path = Make(dir, "$$TempFile1_Int#1");
    {
        RemoveOnRelease owner(path);
        RemoveOnRelease moved(std::move(owner));
        EXPECT_TRUE(owner.Path().empty());
    }
    WaitForBackgroundCloses();
    EXPECT_FALSE(fs::exists(path));

    // A new curve renamed over the name is not the file taken in charge.
    Make(dir, "$$TempFile1_Int#1");
    RemoveOnRelease old(path);
    const std::string replacement = Make(dir, "new");
    fs::rename(replacement, path);
    old.Release();
    EXPECT_TRUE(fs::exists(path));

    {
        std::shared_ptr<File> shared = ShareRemovedWhenReleased(path);
        ASSERT_TRUE(shared->Open(path, File::Mode::Read));
        std::shared_ptr<File> reader = shared;
        shared.reset();
        EXPECT_TRUE(fs::exists(path)) << "a reader still holds it";
    }
    WaitForBackgroundCloses();
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(ScratchRunTest, ANameThatWasTakenIsNeverNotedNorRemoved) {
    // Another program's file (or an older build's) under a name the run
    // would have given its own scratch file.
    const std::string foreign = Make(dir, "$$TempFile1");
    const std::string mine = dir + "/$$TempFile2";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A run that is killed after reserving both names.
        const bool ok = BeginScratchRun(dir) && !ReserveScratchFile(foreign) && ReserveScratchFile(mine);
        ::_exit(ok ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    ASSERT_TRUE(BeginScratchRun(dir));
    EXPECT_TRUE(fs::exists(foreign));
    EXPECT_FALSE(fs::exists(mine)) << "the name it made is a leftover";

    EXPECT_FALSE(ReserveScratchFile(foreign));
    ASSERT_TRUE(ReserveScratchFile(mine));
    EndScratchRun();
    EXPECT_EQ(vocomet::test::FolderListing(dir), (std::set<std::string>{"$$TempFile1"}));
    EXPECT_EQ(vocomet::test::ReadAll(foreign), "scratch");
}

TEST_F(ScratchRunTest, AnotherInstancesStartOrExitNeverTakesAFileThisRunIsMaking) {
    // Another instance, started and ended on cue while this run is between
    // making a scratch file and noting it. It is forked before this run
    // begins, so it has a run of its own.
    int cue[2];
    ASSERT_EQ(::pipe(cue), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        ::close(cue[1]);
        char go = 0;
        if (::read(cue[0], &go, 1) != 1)
            ::_exit(3);
        const bool begun = BeginScratchRun(dir);
        EndScratchRun();
        ::_exit(begun ? 0 : 2);
    }
    ::close(cue[0]);

    ASSERT_TRUE(BeginScratchRun(dir));
    // An ended run used the same name once: its record is a leftover too.
    const std::string path = dir + "/$$TempFile1";
    OtherRun ended(dir, "$$TempRun77", path + "\n", false);

    int status = -1;
    g_afterLink = [&](const char* to) {
        if (path != to)
            return;
        EXPECT_EQ(::write(cue[1], "g", 1), 1);
        // Until the other instance is done, or waits for this run to note
        // the file.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until && !WaitsForALock(other))
            if (::waitpid(other, &status, WNOHANG) == other)
                return;
    };
    const bool made = ReserveScratchFile(path);
    g_afterLink = nullptr;
    ::close(cue[1]);
    if (status == -1) {
        ASSERT_EQ(::waitpid(other, &status, 0), other);
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    ASSERT_TRUE(made);
    EXPECT_TRUE(fs::exists(path)) << "the file this run made stays";
    EXPECT_FALSE(fs::exists(ended.path)) << "the other instance's start cleared the ended run";
    EndScratchRun();
    EXPECT_FALSE(fs::exists(path)) << "this run's own, so its end removes it";
}

TEST_F(ScratchRunTest, AnEndedRecordRemovesOnlyThisUsersScratchFilesDirectlyInTheFolder) {
    const std::string outside = dir + "-outside";
    fs::remove_all(outside);
    fs::create_directories(outside);
    fs::create_directories(dir + "/sub");
    const std::string elsewhere = Make(outside, "$$TempFile1");
    fs::create_symlink(elsewhere, dir + "/$$TempFile2");
    const std::string linked = dir + "/$$TempFile2";
    const std::string kept[] = {
        elsewhere,                       // outside the folder
        linked,                          // a link, not a file
        Make(dir, "notes.txt"),          // no scratch name
        Make(dir, "$$TempFileX"),        // nor is this one
        Make(dir, "$$TempFile3_Int#"),   // nor this
        Make(dir, "sub/$$TempFile4"),    // in a folder inside
        dir + "/sub/../$$TempFile5",     // the way to it leaves the folder
        dir,                             // the folder itself
    };
    Make(dir, "$$TempFile5");
    const std::string removed[] = {
        Make(dir, "$$TempFile6"), Make(dir, "$$TempFile6_Int#12"), Make(dir, "$$TempFile6__Edit"),
        Make(dir, "take(2)@@tmp"),
    };
    std::string text;
    for (const std::string& p : kept)
        text += p + "\n";
    for (const std::string& p : removed)
        text += p + "\n";
    OtherRun ended(dir, "$$TempRun77", text, false);
    // A record that is a link to a file elsewhere is nobody's record.
    const std::string linkTarget = Make(outside, "target");
    fs::create_symlink(linkTarget, dir + "/$$TempRun78");

    ASSERT_TRUE(BeginScratchRun(dir));
    for (const std::string& p : kept)
        EXPECT_TRUE(fs::exists(fs::symlink_status(p))) << p;
    EXPECT_TRUE(fs::exists(dir + "/$$TempFile5"));
    for (const std::string& p : removed)
        EXPECT_FALSE(fs::exists(p)) << p;
    EXPECT_FALSE(fs::exists(ended.path));
    EXPECT_TRUE(fs::is_symlink(dir + "/$$TempRun78"));
    EXPECT_EQ(vocomet::test::ReadAll(linkTarget), "scratch");
    EndScratchRun();
    fs::remove_all(outside);
}

TEST_F(ScratchRunTest, AnotherUsersRecordAndFilesAreLeftAlone) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only a privileged user can give files away";
    constexpr uid_t kOther = 54321;
    // Another user's ended record naming its own file and one of ours; our
    // ended record naming another user's file.
    const std::string theirs = Make(dir, "$$TempFile1");
    const std::string ours = Make(dir, "$$TempFile2");
    const std::string given = Make(dir, "$$TempFile3");
    OtherRun other(dir, "$$TempRun77", theirs + "\n" + ours + "\n", false);
    OtherRun own(dir, "$$TempRun78", given + "\n", false);
    for (const std::string& p : {theirs, other.path, given})
        ASSERT_EQ(::chown(p.c_str(), kOther, kOther), 0) << p;

    ASSERT_TRUE(BeginScratchRun(dir));
    EXPECT_TRUE(fs::exists(other.path));
    EXPECT_TRUE(fs::exists(theirs));
    EXPECT_TRUE(fs::exists(ours));
    EXPECT_TRUE(fs::exists(given));
    EXPECT_FALSE(fs::exists(own.path));
}

TEST_F(ScratchRunTest, FilesWrittenBesideTheirTargetGoAtTheNextStartOnceTheirProcessEnded) {
    // A process killed while it wrote an intensity curve and an undo copy.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (const char* name : {"$$TempFile1_Int#1", "take@@tmp"}) {
            auto* scratch = new ScratchReplacement(dir + "/" + name);
            scratch->GetFile().Write("curve", 5);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(vocomet::test::FolderListing(dir).size(), 2u);

    // Names of the same form: a live process's, an ended one's in a folder
    // inside, one that is not of that form, and one an ended process left
    // while a write in another process namespace holds it.
    const std::string mark = ".~0123456789abcdef-";
    const std::string ended = std::to_string(EndedProcessId());
    fs::create_directories(dir + "/sub");
    const std::string live = Make(dir, "$$TempFile2" + mark + std::to_string(::getpid()) + "-0.tmp");
    const std::string inside = Make(dir, "sub/$$TempFile2" + mark + ended + "-0.tmp");
    const std::string unlike = Make(dir, "$$TempFile2.~0123456789abcdeg-" + ended + "-0.tmp");
    const std::string held = Make(dir, "VocometConf.cfg" + mark + ended + "-1.tmp");
    const std::string gone = Make(dir, "VocometConf.cfg" + mark + ended + "-2.tmp");
    // A scratch file made, but killed before it was noted: the name its
    // making began with is a link to it. Beside a file that was there, the
    // same name is a file of its own.
    const std::string unnoted = Make(dir, "$$TempFile7");
    fs::create_hard_link(unnoted, dir + "/$$TempFile7" + mark + ended + "-3.tmp");
    const std::string foreign = Make(dir, "$$TempFile8");
    Make(dir, "$$TempFile8" + mark + ended + "-4.tmp");
    const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

    ASSERT_TRUE(BeginScratchRun(dir));
    ::close(holder);
    for (const std::string& p : {live, inside, unlike, held})
        EXPECT_TRUE(fs::exists(p)) << p;
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_FALSE(fs::exists(unnoted));
    EXPECT_TRUE(fs::exists(foreign));
    std::set<std::string> left = vocomet::test::FolderListing(dir);
    std::erase_if(left, [](const std::string& n) { return n.find(".~") == std::string::npos; });
    EXPECT_EQ(left.size(), 3u) << "the killed processes' files went";
}

}  // namespace
