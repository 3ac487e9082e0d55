// The document's bytes on disk: the legal-name rule, reading a whole file
// and writing one without ever leaving a half-written document behind.
// No X here: the unit tests link this alone.
#ifndef ZARVEX_EDITOR_FILEIO_H
#define ZARVEX_EDITOR_FILEIO_H

#include <cstdio>
#include <string>

// 1 when the document may be saved under `name` (the whole path is
// tested), else 0.
int is_legal_file_name(const char *name);

// Where a write failed; each has its own warning on standard error.
enum class WriteError { none, open, flush, close };
// The warning for a failure ("" for none).
const char *write_error_message(WriteError e);

// Writes `text`, and a newline after it when it does not end with one (an
// empty text gives an empty file), to `path`.  A plain file of ours is
// replaced through a temporary file in its directory, so a failure leaves
// it as it was; a symbolic link is followed to the file it names; a file
// that renaming would change in another way (not a plain file, more than
// one link, another owner) is written in place.
WriteError write_document(const char *path, const std::string &text);

// The rest of an open file, read to its end whatever its size.
std::string read_stream(std::FILE *f);

// Cuts `text` at its first NUL byte: the text widgets hold C strings, so
// nothing after it could be kept.  True when there was one.
bool cut_at_nul(std::string &text);

#endif
