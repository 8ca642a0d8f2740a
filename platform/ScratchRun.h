#pragma once
// Which scratch files belong to which run of the program, so that the files
// a run left behind when it ended without cleaning up (a crash, a kill, a
// power cut) are cleared at the next start, and never a file that another
// running instance uses.
//
// Every run keeps a record in the temp folder, "$$TempRun" followed by its
// process id: the full paths of the scratch files it made, one a line, each
// written once the file is made (never before: a name that was taken by then
// is somebody else's file). The run holds an exclusive lock (flock) on its
// record for as long as it runs, and the system drops that lock when the
// process ends, however it ends. So a record whose lock can be taken is the
// record of a run that has ended, and the files it names are leftovers,
// except those a running instance names too: names are handed out by
// exclusive create, so a name an ended run once used may be in use again.
//
// The temp folder may be one that other users can write, so a record proves
// little: a record of another user is left alone, and of the files an ended
// run's record names only this user's regular files directly in the folder
// that carry the program's scratch names are removed.
//
// Files written beside their target and renamed over it carry the id of the
// process that writes them; a kill leaves them behind. Those in the temp
// folder whose process has ended are removed at the next start too.
//
// Clearing leftovers and making a scratch file must not interleave (a file
// made before the sweep removed the leftovers, and noted after it read the
// running records, would be taken for one when an ended run's record names
// it), so both lock the temp folder itself: a sweep exclusively, making a
// file and noting it shared, from before the making until after the note.
//
// The scratch files' names stay as they are; the record only lists them.

#include <functional>
#include <string>

namespace platform {

// The prefix of the runs' records in the temp folder.
inline constexpr const char* kScratchRunPrefix = "$$TempRun";

// Clears what ended runs left (the files their records name, then the
// records), then starts this run's record in folder. A run already begun in
// another folder ends first. False when no record could be made: the run goes
// on without one, its files still removed as it lets go of them.
bool BeginScratchRun(const std::string& folder);

// Makes the scratch file at path with make, which returns true once this
// program's file is there (it is not when the name was taken), and then notes
// it, with no sweep of another instance in between. make runs on the
// caller's thread with the run held: it must not begin, end or note in a
// run itself, and should be quick. Returns what make returned; an exception
// from make passes through, nothing noted. Without a run, only make.
bool MakeScratchFile(const std::string& path, const std::function<bool()>& make);

// Makes an empty file at path for a scratch file of this program, unless
// something is there already (an exclusive create), and notes it as this
// run's, so that the next start after a crash takes it for a leftover; a file
// that was there already is never noted. A kill between the two leaves
// nothing the next start does not remove. True when made.
bool ReserveScratchFile(const std::string& path);

// This run ends: removes the files it noted that are still there and that no
// running instance names, then its record; waits until their space is given
// back. Nothing when no run has begun.
void EndScratchRun();

}  // namespace platform
