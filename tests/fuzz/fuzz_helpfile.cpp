// The help-file reader on any bytes: titles are single lines, bodies are
// whole lines none of which closes a topic, nothing is invented, and
// writing the topics back out in the file's format reads back the same.
// Topics built from the input and written out read back as they were.
#include "fuzz_util.h"
#include "helpfile.h"

namespace {

bool Closes(const std::string &line) { return line.compare(0, 6, "***END") == 0; }

// The topics in the file's format; a last body without its final newline
// is left unclosed, as a file that ends there.
std::string Written(const std::vector<HelpTopic> &topics)
{
    std::string out;
    for (size_t i = 0; i < topics.size(); ++i) {
        out += topics[i].title + "\n" + topics[i].body;
        const bool lastOpenLine = !topics[i].body.empty() && topics[i].body.back() != '\n';
        if (lastOpenLine) {
            ZV_FUZZ_CHECK(i + 1 == topics.size());
            break;
        }
        out += "***END\n";
    }
    return out;
}

void CheckTopics(const std::vector<HelpTopic> &topics, size_t fileSize)
{
    size_t total = 0;
    for (const HelpTopic &t : topics) {
        ZV_FUZZ_CHECK(t.title.find('\n') == std::string::npos);
        for (size_t p = 0; p < t.body.size();) {
            size_t e = t.body.find('\n', p);
            ZV_FUZZ_CHECK(!Closes(t.body.substr(p, e == std::string::npos ? std::string::npos : e - p)));
            p = e == std::string::npos ? t.body.size() : e + 1;
        }
        total += t.title.size() + t.body.size();
    }
    ZV_FUZZ_CHECK(total <= fileSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const bool built = in.ConsumeBool();
    const std::string root = in.ConsumeRandomLengthString(64);
    const std::string path = in.ConsumeRandomLengthString(64);
    const std::string joined = help_file_path(path, root);
    ZV_FUZZ_CHECK(!path.empty() && path[0] == '/' ? joined == path
                                                  : joined == (root.empty() ? std::string() : root + "/" + path));

    if (!built) {
        const std::string bytes = zvfuzz::TakeText(in);
        const std::vector<HelpTopic> topics = parse_help_file(bytes);
        CheckTopics(topics, bytes.size());
        const std::string again = Written(topics);
        const std::vector<HelpTopic> reread = parse_help_file(again);
        ZV_FUZZ_CHECK(reread.size() == topics.size());
        for (size_t i = 0; i < topics.size(); ++i)
            ZV_FUZZ_CHECK(reread[i].title == topics[i].title && reread[i].body == topics[i].body);
        return 0;
    }

    // Topics from the input: titles without newlines, bodies of lines that
    // do not close a topic.
    std::vector<HelpTopic> topics(in.ConsumeIntegralInRange<size_t>(0, 20));
    for (HelpTopic &t : topics) {
        t.title = in.ConsumeRandomLengthString(80);
        for (char &ch : t.title)
            if (ch == '\n') ch = ' ';
        const int lines = in.ConsumeIntegralInRange(0, 6);
        for (int l = 0; l < lines; ++l) {
            std::string line = in.ConsumeRandomLengthString(120);
            for (char &ch : line)
                if (ch == '\n') ch = '\r';
            if (Closes(line)) line.insert(0, " ");
            t.body += line + "\n";
        }
    }
    const std::vector<HelpTopic> read = parse_help_file(Written(topics));
    ZV_FUZZ_CHECK(read.size() == topics.size());
    for (size_t i = 0; i < topics.size(); ++i)
        ZV_FUZZ_CHECK(read[i].title == topics[i].title && read[i].body == topics[i].body);
    return 0;
}
