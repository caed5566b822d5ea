// The temporary files of the reports being written, known to the whole
// process: a second stop signal ends the process at once, from its handler,
// and removes them first. The handler walks a fixed table, without
// allocating or locking.
#pragma once

namespace navdigest {

// Notes the path of a temporary file about to be created. Returns its entry,
// or -1 when the table is full or the path too long: such a file is then
// removed only by its owner.
int unfinished_file_note(const char* path);
// The file was put in place or removed; nothing happens for -1.
void unfinished_file_forget(int entry);
// Removes every file noted. Safe in a signal handler.
void unfinished_files_remove();

}  // namespace navdigest
