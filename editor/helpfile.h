// The help file: topics, each a title line, body lines and a closing line
// that begins "***END" (the rest of that line is ignored).  The last topic
// may instead end at the end of the file.  Pure data work, no X.
#ifndef ZARVEX_EDITOR_HELPFILE_H
#define ZARVEX_EDITOR_HELPFILE_H

#include <string>
#include <vector>

struct HelpTopic {
    std::string title;  // the title line without its newline
    std::string body;   // the body lines, newlines included
};

// Every topic of a whole file's bytes, in file order.  Any bytes are
// accepted (NULs and carriage returns stay as they are); there is no limit
// on line length, topic count or body size.  An empty file has no topic.
std::vector<HelpTopic> parse_help_file(const std::string &bytes);

// Where a help file is looked for: a relative path below `root` (the
// layer's root directory), an absolute one as it stands.  An empty root
// names nothing: a relative path then gives "".
std::string help_file_path(const std::string &path, const std::string &root);

// The help file installed with the program whose absolute path is
// `program`: `from_bindir` taken from the program's directory (or as it
// stands when absolute); "" when the program's path has no directory.
std::string installed_help_file(const std::string &program, const std::string &from_bindir);

#endif
