// Where the editor puts its temporary files: the runner's captured output
// and the rescue copy of a text that could not be saved.
#ifndef ZARVEX_EDITOR_TEMP_DIR_H
#define ZARVEX_EDITOR_TEMP_DIR_H

#include <string>

namespace zv {

// $TMPDIR when it is set to an absolute path, else /tmp: a relative one
// would follow the editor's working directory, which the Open dialog
// changes.
std::string temp_dir();

}  // namespace zv

#endif
