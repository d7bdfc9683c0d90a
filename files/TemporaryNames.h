#pragma once
// The names of the temporary files that replacing a file leaves in its
// folder for a moment, and the removal of those whose program is gone.
//
// A name says who made it: ".tw-HOST-PID-START-N", in hexadecimal, where
// HOST stands for this boot of this machine and its process numbering (a
// hash of the boot id and the pid namespace), PID and START are the maker's
// process id and start time (clock ticks after boot, /proc/PID/stat), and N
// counts the names of that process. A killed program (kill -9, a crash, a
// power cut) cannot remove its temporary; a later program that writes into
// the same folder can tell from the name that the maker is gone, even after
// its process id was given to another program, and removes it.

#include <string>
#include <string_view>

// A new name for a temporary of this process, at most 47 bytes.
std::string TemporaryName();

enum class TTemporaryOwner {
  NotOurs, // not a temporary's name of this form
  Alive,   // its maker runs, or whether it does cannot be told
  Gone,    // its maker has ended
};

// What the name Name, found in a folder, says of its maker. A name of
// another boot or process numbering cannot be looked up: Gone when the
// file was last changed before this boot (ModifiedSeconds, seconds since
// the epoch), else Alive, as another machine sharing the folder may run it.
TTemporaryOwner OwnerOfTemporary(std::string_view Name, long long ModifiedSeconds);

// Removes the temporaries in the folder open as FolderFd whose makers are
// gone. Each folder is looked at once per process, on its first call; the
// rest return at once. Failures are ignored: the files stay, as before.
void RemoveStaleTemporaries(int FolderFd);
