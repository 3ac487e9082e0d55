// The tests' main: GoogleTest's own, except that a run in which a test
// skipped and none failed ends with kSkipStatus, which ctest shows as a
// skip (SKIP_RETURN_CODE) rather than a pass; each skip is also named with
// its reason on one line ("zv-skipped: ..."), read by tools/test.sh.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kSkipStatus = 77;

class SkipReporter : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo &info) override
    {
        const testing::TestResult *r = info.result();
        if (!r->Skipped()) return;
        std::string reason;
        for (int i = 0; i < r->total_part_count(); ++i) {
            const testing::TestPartResult &p = r->GetTestPartResult(i);
            if (p.skipped() && p.message()) reason += p.message();
        }
        for (char &c : reason)
            if (c == '\n') c = ' ';
        std::printf("zv-skipped: %s %s.%s: %s\n", program_, info.test_suite_name(), info.name(),
                    reason.empty() ? "(no reason given)" : reason.c_str());
        std::fflush(stdout);
    }

public:
    explicit SkipReporter(const char *program) : program_(program) {}

private:
    const char *program_;
};

}  // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    const char *slash = argc > 0 ? std::strrchr(argv[0], '/') : nullptr;
    const char *program = argc > 0 ? (slash ? slash + 1 : argv[0]) : "test";
    testing::UnitTest::GetInstance()->listeners().Append(new SkipReporter(program));
    const int status = RUN_ALL_TESTS();
    if (status == 0 && testing::UnitTest::GetInstance()->skipped_test_count() > 0) return kSkipStatus;
    return status;
}
