// Where the editor puts its temporary files: the runner's captured output
// and the rescue copy of a text that could not be saved.
#ifndef ZARVEX_EDITOR_TEMP_DIR_H
#define ZARVEX_EDITOR_TEMP_DIR_H

#include <string>
#include <vector>

namespace zv {

// $TMPDIR when it is set to an absolute path, else /tmp: a relative one
// would follow the editor's working directory, which the Open dialog
// changes.
std::string temp_dir();

// The directories to try in turn: temp_dir(), then /tmp when that is
// another one (a $TMPDIR that is missing, not writable or full must not
// leave the editor without a place).
std::vector<std::string> temp_dirs();

}  // namespace zv

#endif
