// Captures what the process writes to one of its standard streams.
#ifndef ZARVEX_TESTS_CAPTURE_H
#define ZARVEX_TESTS_CAPTURE_H

#include <unistd.h>

#include <cstdio>
#include <string>

namespace zvtest {

// The whole contents of a file, from its start.
inline std::string ReadWhole(std::FILE *f)
{
    std::string s;
    std::rewind(f);
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    return s;
}

// Redirects file descriptor 1 or 2 into a temporary file until Finish().
class StreamCapture {
public:
    explicit StreamCapture(int fd) : fd_(fd)
    {
        std::fflush(fd_ == 1 ? stdout : stderr);
        file_ = std::tmpfile();
        saved_ = dup(fd_);
        dup2(fileno(file_), fd_);
    }
    ~StreamCapture()
    {
        if (file_) Finish();
    }
    std::string Finish()
    {
        std::fflush(fd_ == 1 ? stdout : stderr);
        dup2(saved_, fd_);
        close(saved_);
        std::string s = ReadWhole(file_);
        std::fclose(file_);
        file_ = nullptr;
        return s;
    }

private:
    int fd_;
    int saved_;
    std::FILE *file_;
};

}  // namespace zvtest

#endif
