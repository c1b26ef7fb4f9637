// File-layer services for the pack-file module only.
#pragma once

struct PffArchive;

// The archive's handle becomes the current file.
void file_SetCurrentHandle(int handle);
// Empties every slot that holds the archive (it is being closed).
void file_ForgetArchive(const PffArchive* archive);
