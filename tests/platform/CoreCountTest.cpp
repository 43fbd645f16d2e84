/*
 * Checks how a usable processor count is worked out from quota text, from a tree of cpu.max files
 * and from the affinity mask. The quota tests run on invented input, with CgroupTree building a
 * throwaway hierarchy under /tmp in place of the real one, and there 0 means that no quota
 * applies. The last test asks the machine it runs on, so it can only compare the answers with each
 * other.
 */
#include "platform/CoreCount.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace lustrane::platform;

TEST(CoreCountTest, QuotaTextGivesWholeProcessorsRoundedUp) {
    // Quota over period, rounded up: 150000 / 100000 is 1.5 and gives 2, and a quota of 1 still
    // gives 1. "max", a missing or zero period and malformed numbers give 0.
    const struct {
        const char* text;
        int cores;
    } cases[] = {
        {"max 100000\n", 0},      {"200000 100000\n", 2}, {"150000 100000", 2}, {"50000 100000", 1},
        {"100000 100000", 1},     {"1 100000", 1},        {"", 0},              {"garbage", 0},
        {"12x 100000", 0},        {"-5 100000", 0},       {"100000 0", 0},      {"400000", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quotaCores(c.text), c.cores) << '"' << c.text << '"';
}

namespace {

struct CgroupTree {
    std::string root;
    std::vector<std::string> made;
    CgroupTree() {
        char pattern[] = "/tmp/lustrane-cgroup-XXXXXX";
        root = mkdtemp(pattern);
    }
    ~CgroupTree() {
        // Newest first, so files and inner groups go before the folders that hold them; a folder
        // must be empty to be removed.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            std::remove(it->c_str());
        rmdir(root.c_str());
    }
    void group(const std::string& path, const char* cpuMax) {
        std::string at = root;
        // For "/box/job" the first pass appends "/box" (from 1, slash 4) and the second "/job"
        // (from 5, slash 8, the end).
        for (std::size_t from = 1; from <= path.size();) {
            const std::size_t slash = std::min(path.find('/', from), path.size());
            at += path.substr(from - 1, slash - from + 1);
            // Fails for a parent made by an earlier call, which keeps it from being recorded
            // twice.
            if (mkdir(at.c_str(), 0700) == 0)
                made.push_back(at);
            from = slash + 1;
        }
        if (!cpuMax)
            return;
        const std::string file = at + "/cpu.max";
        FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs(cpuMax, f);
        std::fclose(f);
        made.insert(made.end(), file);
    }
};

} // namespace

// A quota set on a parent group holds for every group below it; the tightest one counts.
TEST(CoreCountTest, CgroupQuotaIsTheTightestOnThePathToTheRoot) {
    CgroupTree tree;
    tree.group("/box", "300000 100000\n");
    tree.group("/box/job", "max 100000\n");
    tree.group("/box/job/step", nullptr);
    tree.group("/wide", "max 100000\n");
    tree.group("/tight", "800000 100000\n");
    tree.group("/tight/inner", "250000 100000\n");
    // For /tight/inner the candidates are 8 and 2.5 rounded up to 3, so 3 wins; /tight alone sees
    // only its own 8.
    const struct {
        const char* self;
        int cores;
    } cases[] = {
        {"0::/box/job/step\n", 3},
        {"0::/box\n", 3},
        {"0::/wide\n", 0},
        {"0::/tight/inner\n", 3},
        {"0::/tight\n", 8},
        {"0::/missing/group\n", 0},
        // cgroup v1 lines only: no unified group to read.
        {"4:memory:/box\n1:cpu:/box\n", 0},
        {"1:cpu:/\n0::/box/job\n", 3},
        {"0::/box/../tight\n", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cgroupQuotaCores(tree.root, c.self), c.cores) << c.self;
}

TEST(CoreCountTest, UsableCoresNeverExceedTheAffinityMask) {
    EXPECT_GE(affinityCoreCount(), 1);
    EXPECT_GE(readUsableCoreCount(), 1);
    EXPECT_LE(readUsableCoreCount(), affinityCoreCount());
    EXPECT_EQ(usableCoreCount(), readUsableCoreCount());
}
