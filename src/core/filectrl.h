// The file layer: whole files from the data archive or the disk, whole-file
// writes, one process-wide current file for piecewise reading and writing, and
// a file-existence test. Every operation holds the file lock for its duration.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/scramble.h"

// Why a load from the disk answered null: the file is not there, it is
// larger than the caller takes (it is left unread), or it is there and cannot
// be read whole (no permission, not a plain file, a read error, no memory for
// it).
enum class FileFault { None, Missing, TooLarge, Unreadable };

// Loads a whole file into a new MemCtrlInf::Malloc buffer (the caller frees it
// with MemCtrlInf::Free). From the archive unless `fromDisk`: the archive key is
// the name's part after the last '/' or '\\'. `sizeOut` (may be null) receives
// the size, 0 for a missing entry. Null when missing, empty, unreadable, short
// or out of memory; `fault` (may be null) tells a disk file's reason. A disk
// file of more than `maxSize` bytes (never more than INT32_MAX) is refused
// before anything is allocated.
uint8_t* fileLoad(const char* name, int* sizeOut, bool fromDisk, FileFault* fault = nullptr,
                  int64_t maxSize = INT32_MAX);

// Writes a whole file: to a temporary name beside it, then renamed over it, so
// a failed write never leaves a half-written file. 0 written, -1 the file
// could not be created, -2 fewer bytes were written than asked.
int fileSave(const char* name, const void* data, int length);

// Removes from `folder` the temporary files fileSave leaves behind when the
// process is killed in a save ("<name>.tmp<pid>"): only those whose name
// `ours` accepts and whose process no longer runs. Answers how many went.
int fileRemoveStaleTemps(const std::string& folder, bool (*ours)(std::string_view name));

// Whether a file or folder of that name exists.
bool fileExists(const char* name);

// The current file (one at a time; one caller opens, uses and closes it).
int fileOpenRead(const char* name);   // 0 or -1
int fileOpenWrite(const char* name);  // 0 or -1; creates or truncates
// `count` bytes of the current file into a new buffer; null when there is no
// current file, fewer bytes remain, or memory runs out (the file is then closed).
uint8_t* fileRead(int count);
// 0 all written, -1 no current file, -2 short write (the file is then closed).
int fileWrite(const void* data, int count);
void fileClose();
