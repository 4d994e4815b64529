// What the file layer and the entry point need of the operating system, where POSIX systems and
// Windows differ.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace gridrace {

// Opens `name` with the open flags `flags` (O_RDONLY, O_WRONLY | O_CREAT | O_TRUNC), kept from
// child processes and with every byte passed unchanged (no CR LF or Ctrl-Z translation). Returns
// the file descriptor, or -1 with the failure for LastFileErrorNumber.
int OpenFile(const char* name, int flags);

// The run-time error number for the failure of the last file call (open, read, write, fstat,
// close) as the operating system reported it: for an open, 3 (path not found) where a folder
// of the path does not exist, 2 where the folder is there and the file is not.
std::uint16_t LastFileErrorNumber();

// Makes standard output and standard error pass every byte unchanged.
void UseBinaryStandardStreams();

// The program's arguments after its own name, each in UTF-8 whatever characters it holds. File
// names are handed on in this form: OpenFile and OpenStream take them so.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Opens `name` as a C stream with fopen's `mode`; null with errno set when it cannot.
std::FILE* OpenStream(const char* name, const char* mode);

// Creates `name` and opens it as a C stream for writing, every byte passed unchanged, where
// nothing has that name yet: a file or a symbolic link there (which is not followed) is EEXIST.
// Null with errno set when it cannot.
std::FILE* CreateNewStream(const char* name);

// Gives the file `from` the name `to` in one step, replacing whatever had that name (a symbolic
// link itself, not what it points to). False with errno set when it cannot.
bool RenameReplacing(const char* from, const char* to);

// Removes the file `name`; false with errno set when it cannot.
bool RemoveFileNamed(const char* name);

// The names of the entries of the folder `dir` but "." and "..", in no order. False with errno
// set when the folder cannot be read.
bool ListFolder(const char* dir, std::vector<std::string>& names);

// Whether the program runs in a console window made for it alone when it started (as from the
// file manager, not from a terminal), which goes when the program ends: nobody reads what the
// program wrote there.
bool HasOwnConsole();

// The path of the program's own file, in UTF-8, symbolic links resolved; empty when the system
// does not tell it. The program finds the files installed with it from there.
std::string ProgramFile();

// The folder of the user's data for gridrace, in UTF-8: $XDG_DATA_HOME/gridrace (by default
// ~/.local/share/gridrace), on Windows %LOCALAPPDATA%\gridrace. Empty when the environment names
// no such place.
std::string UserDataFolder();

// Makes `folder` (UTF-8) the current folder, first creating it and the folders above it when
// `create` asks for it. False with `error` set when it cannot.
bool EnterFolder(const std::string& folder, bool create, std::string& error);

// Asks the user for a track file with the desktop's file chooser, titled `title`. Returns its
// path (UTF-8); empty when the user cancelled, or when no chooser can be shown: `error` then says
// why.
std::string ChooseFile(const std::string& title, std::string& error);

}  // namespace gridrace
