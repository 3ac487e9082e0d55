// Reading the help file's topics.  Whole lines are read, however long: a
// title is its whole line, and a closing marker counts only at the start
// of a line.
#include "helpfile.h"

namespace {

bool is_end_marker(const std::string &bytes, size_t line_start)
{
    return bytes.compare(line_start, 6, "***END") == 0;
}

}  // namespace

std::vector<HelpTopic> parse_help_file(const std::string &bytes)
{
    std::vector<HelpTopic> topics;
    HelpTopic *open = nullptr;  // the topic whose body is being read
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t newline = bytes.find('\n', pos);
        const size_t next = newline == std::string::npos ? bytes.size() : newline + 1;
        if (!open) {
            // A title line: only its newline is dropped, so a last line
            // without one keeps all of its characters.
            const size_t end = newline == std::string::npos ? bytes.size() : newline;
            topics.push_back(HelpTopic{bytes.substr(pos, end - pos), std::string()});
            open = &topics.back();
        } else if (is_end_marker(bytes, pos)) {
            open = nullptr;
        } else {
            open->body.append(bytes, pos, next - pos);
        }
        pos = next;
    }
    return topics;
}

std::string help_file_path(const std::string &path, const std::string &root)
{
    if (!path.empty() && path[0] == '/') return path;
    // An empty root names no directory: "/" + path would be a file at
    // the top of the file system, not the layer's.
    if (root.empty()) return std::string();
    return root + "/" + path;
}

std::string installed_help_file(const std::string &program, const std::string &from_bindir)
{
    const size_t slash = program.rfind('/');
    if (slash == std::string::npos || from_bindir.empty()) return std::string();
    if (from_bindir[0] == '/') return from_bindir;
    return program.substr(0, slash + 1) + from_bindir;
}
