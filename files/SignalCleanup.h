#pragma once
// Named temporary files that must not outlive the program when it is stopped
// by SIGINT (Ctrl-C) or SIGTERM. SIGKILL cannot be caught; the unnamed
// temporaries of TReplaceFile are what keeps a kill -9 from leaving files.

// Remembers Name in the folder open as FolderFd, and on the first call sets
// handlers for SIGINT and SIGTERM (only where the program left the default
// action) that remove every remembered file and then end the program by the
// signal as before. Name must be shorter than 32 bytes. Returns a ticket for
// Forget, or -1 when all places are taken (the file then goes unguarded).
int RememberTemporary(int FolderFd, const char* Name);

// Ticket from RememberTemporary; -1 is ignored.
void ForgetTemporary(int Ticket);
