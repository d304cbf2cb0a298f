// The start file (-sf) that lets several msgprobe processes begin their work together.
#pragma once

// Waits until the file at path can be opened for reading, trying again every millisecond
// without limit; does nothing for a null path. Returns when the file has been opened (and
// closed again).
void wait_for_start_file(const char *path);
