/* Throughput of the layer's conversion (reordering and shaping, right-to-left
 * base, contextual processing on) against GNU FriBidi's log2vis with its
 * default Arabic joining and shaping, on the same ISO 8859-6 lines.  The two
 * take turns round by round, so that a change of load during the run moves
 * both alike; the best round of each is reported, with the load average.
 *
 * The corpus is built here: words of the Arabic hunspell dictionary
 * (/usr/share/hunspell/ar.dic, or the path given as the first argument),
 * converted to ISO 8859-6, mixed with Latin words and numbers into lines of
 * 60 to 100 bytes, about 4 MB, from a fixed seed.
 *
 *   bench_convert [dictionary [rounds]]
 *
 * Instruction counts of one side: run under callgrind with
 * --toggle-collect=LayerRound or --toggle-collect=FribidiRound. */
#include <fribidi.h>
#include <iconv.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ara.h"

namespace {

const size_t kCorpusBytes = 4u << 20;
const int kRounds = 5;

std::vector<std::string> ReadDictionary(const char *path)
{
    std::vector<std::string> words;
    std::ifstream in(path);
    if (!in) return words;
    iconv_t cd = iconv_open("ISO-8859-6", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return words;
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (first) { /* the word count */
            first = false;
            continue;
        }
        std::string word = line.substr(0, line.find_first_of("/\t "));
        if (word.empty()) continue;
        char out[256];
        char *ip = &word[0], *op = out;
        size_t il = word.size(), ol = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) continue; /* not convertible */
        std::string w(out, op);
        /* the file also holds a few ASCII section headers */
        if (std::none_of(w.begin(), w.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xA0; })) continue;
        words.push_back(w);
    }
    iconv_close(cd);
    return words;
}

std::vector<std::string> BuildCorpus(const std::vector<std::string> &arabic)
{
    static const char *latin[] = {"the", "file", "editor", "Motif", "X11", "window", "text", "line",
                                  "font", "print", "save", "open", "ISO-8859-6", "(see", "page)", "e-mail"};
    std::mt19937 rng(12345);
    std::vector<std::string> lines;
    size_t total = 0;
    while (total < kCorpusBytes) {
        const size_t target = 60 + rng() % 41;
        std::string line;
        while (line.size() < target) {
            if (!line.empty()) line += ' ';
            unsigned pick = rng() % 100;
            if (pick < 8)
                line += latin[rng() % (sizeof latin / sizeof *latin)];
            else if (pick < 12)
                line += std::to_string(rng() % 100000);
            else
                line += arabic[rng() % arabic.size()];
        }
        line.resize(std::min<size_t>(line.size(), 100));
        total += line.size();
        lines.push_back(line);
    }
    return lines;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

/* One round of each side over every line; the checksum keeps the work. */
__attribute__((noinline)) unsigned long LayerRound(const std::vector<std::string> &lines, std::vector<char> &out)
{
    unsigned long check = 0;
    for (const std::string &l : lines) {
        AraLogicalToVisualN(out.data(), l.data(), static_cast<int>(l.size()));
        check += static_cast<unsigned char>(out[0]);
    }
    return check;
}

struct FribidiBuffers {
    std::vector<FriBidiChar> logical, visual;
    std::vector<char> out;
    explicit FribidiBuffers(size_t longest) : logical(longest + 1), visual(longest + 1), out(longest + 1) {}
};

/* Bytes to Unicode, log2vis (right-to-left paragraph), back. */
__attribute__((noinline)) unsigned long FribidiRound(const std::vector<std::string> &lines, FribidiBuffers &b)
{
    unsigned long check = 0;
    for (const std::string &l : lines) {
        FriBidiStrIndex n = fribidi_charset_to_unicode(FRIBIDI_CHAR_SET_ISO8859_6, l.data(),
                                                       static_cast<FriBidiStrIndex>(l.size()), b.logical.data());
        FriBidiParType base = FRIBIDI_PAR_RTL;
        fribidi_log2vis(b.logical.data(), n, &base, b.visual.data(), nullptr, nullptr, nullptr);
        fribidi_unicode_to_charset(FRIBIDI_CHAR_SET_ISO8859_6, b.visual.data(), n, b.out.data());
        check += static_cast<unsigned char>(b.out[0]);
    }
    return check;
}

}  // namespace

int main(int argc, char **argv)
{
    const char *path = argc > 1 ? argv[1] : "/usr/share/hunspell/ar.dic";
    std::vector<std::string> words = ReadDictionary(path);
    if (words.empty()) {
        std::fprintf(stderr, "bench_convert: no words read from %s\n", path);
        return 1;
    }
    const std::vector<std::string> lines = BuildCorpus(words);
    size_t bytes = 0, longest = 0;
    for (const std::string &l : lines) {
        bytes += l.size();
        longest = std::max(longest, l.size());
    }
    std::printf("corpus: %zu words from %s, %zu lines, %.2f MB\n", words.size(), path, lines.size(), bytes / 1e6);

    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : kRounds;

    /* the layer: right-to-left base, contextual processing on */
    for (const char *v : {"AR_DIRECTION", "AR_CONTEXT", "AR_FONTSET", "AR_FONTMAPFILE", "AR_NEUTRAL"}) unsetenv(v);
    AraSetDirection(ARA_DIR_RTL);
    AraContextOn();
    std::vector<char> out(longest + 1);
    FribidiBuffers fb(longest);
    unsigned long check = 0;
    double best_ara = 1e9, best_fri = 1e9;
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    for (int r = 0; r < rounds; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        check += LayerRound(lines, out);
        auto t1 = std::chrono::steady_clock::now();
        check += FribidiRound(lines, fb);
        auto t2 = std::chrono::steady_clock::now();
        best_ara = std::min(best_ara, Seconds(t1 - t0));
        best_fri = std::min(best_fri, Seconds(t2 - t1));
    }
    double load_end[3] = {0, 0, 0};
    getloadavg(load_end, 3);

    /* what the layer wrote, outside the timed rounds: equal hashes before
     * and after a change of the layer mean equal output */
    uint64_t hash = 14695981039346656037ull; /* FNV-1a */
    for (const std::string &l : lines) {
        AraLogicalToVisualN(out.data(), l.data(), static_cast<int>(l.size()));
        for (size_t k = 0; k <= l.size(); ++k) hash = (hash ^ static_cast<unsigned char>(out[k])) * 1099511628211ull;
    }

    const double ara = bytes / 1e6 / best_ara, fri = bytes / 1e6 / best_fri;
    std::printf("layer   AraLogicalToVisualN: %8.1f MB/s\n", ara);
    std::printf("fribidi log2vis:             %8.1f MB/s\n", fri);
    std::printf("ratio:                       %8.1f x   (best of %d alternating rounds; check %lu)\n", ara / fri, rounds,
                check);
    std::printf("layer output hash:           %016llx\n", static_cast<unsigned long long>(hash));
    std::printf("load average (1 min):        %8.2f at the start, %.2f at the end\n", load[0], load_end[0]);
    return 0;
}
