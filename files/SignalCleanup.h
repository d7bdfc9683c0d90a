#pragma once
// Named temporary files that must not outlive the program when it is stopped
// by SIGINT (Ctrl-C), SIGTERM or SIGHUP (the terminal closed). SIGKILL cannot
// be caught; the unnamed temporaries of TReplaceFile and the owner in every
// temporary's name (files/TemporaryNames.h) are what deal with a kill -9.
//
// A name is remembered before the file is made, and the making is announced
// as done afterwards, so a stop can neither miss a file nor race one being
// made: the handler, on whichever thread the signal arrives, first stops
// every new name (a thread about to make one waits there for the end), then
// waits for the makings under way on other threads, removes every
// remembered file, and ends the program by the signal as before.

// Remembers Name, about to be made in the folder open as FolderFd, and on
// the first call sets handlers for the signals above (only those the
// program left at their default action). Name must be shorter than 64
// bytes. Call MadeTemporary once the file is made or its making failed.
// Returns a ticket for MadeTemporary and ForgetTemporary, or -1 for a name
// too long (the file then goes unguarded). Waits when every place is taken,
// and, once the program is being stopped, for ever.
int RememberTemporary(int FolderFd, const char* Name);

// The making of the ticket's file has ended, made or not; -1 is ignored.
void MadeTemporary(int Ticket);

// The file is gone or has its final name, and the folder may be closed
// after this; -1 is ignored.
void ForgetTemporary(int Ticket);
