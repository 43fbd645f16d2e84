/*
 * Checks that LabelSets keeps disjoint sets of integer labels in an ordered list, where position()
 * counts from 1 and 0 means that the label is not held. Merging two sets leaves the result at the
 * place of the earlier one and closes the gap left by the later one. The first two tests follow
 * short lists by hand; the last replays random merges on a plain vector of vectors and compares
 * the two at the end of each trial.
 */
#include "image/LabelSets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace lustrane;

TEST(LabelSetsTest, MergeKeepsTheEarlierSetAndItsPlace) {
    LabelSets sets;
    for (int label = 1; label <= 5; ++label)
        sets.add(label);
    EXPECT_EQ(sets.setCount(), 5);
    EXPECT_EQ(sets.position(4), 4);

    sets.merge(4, 2); // 4 joins the set of 2, which came first
    EXPECT_EQ(sets.setCount(), 4);
    EXPECT_EQ(sets.position(2), 2);
    EXPECT_EQ(sets.position(4), 2);
    EXPECT_EQ(sets.position(5), 4); // later sets move up
    EXPECT_EQ(sets.position(3), 3);

    sets.merge(5, 1);
    sets.merge(3, 4); // joins {2, 4}
    EXPECT_EQ(sets.setCount(), 2);
    // The list is now {1, 5}, {2, 4, 3}. Entry 0 only pads the array so that a label is its own
    // index.
    const int expected[] = {0, 1, 2, 2, 2, 1};
    for (int label = 1; label <= 5; ++label)
        EXPECT_EQ(sets.position(label), expected[label]) << label;

    sets.merge(2, 5);
    EXPECT_EQ(sets.setCount(), 1);
    for (int label = 1; label <= 5; ++label)
        EXPECT_EQ(sets.position(label), 1);
}

TEST(LabelSetsTest, UnknownLabels) {
    LabelSets sets;
    EXPECT_EQ(sets.position(3), 0);
    sets.add(7);
    sets.merge(8, 9); // neither is held: nothing happens
    EXPECT_EQ(sets.position(8), 0);
    sets.merge(9, 7); // 9 joins 7's set
    EXPECT_EQ(sets.position(9), 1);
    EXPECT_EQ(sets.setCount(), 1);
    sets.add(2);
    EXPECT_EQ(sets.position(2), 2); // creation order, not label order
    sets.clear();
    EXPECT_EQ(sets.setCount(), 0);
    EXPECT_EQ(sets.position(7), 0);
}

TEST(LabelSetsTest, RandomMergesMatchAPlainListOfSets) {
    std::mt19937 rng(11);
    for (int trial = 0; trial < 20; ++trial) {
        LabelSets sets;
        std::vector<std::vector<int>> plain; // the ordered list of sets, written out
        const int n = 60;
        for (int label = 1; label <= n; ++label) {
            sets.add(label);
            plain.push_back({label});
            if (label > 2 && rng() % 2) {
                // Both labels lie in 1..label and so are already held. a may equal b, and then the
                // merge must change nothing.
                const int a = 1 + static_cast<int>(rng() % label), b = 1 + static_cast<int>(rng() % label);
                sets.merge(a, b);
                int first = -1;
                for (int i = 0; i < static_cast<int>(plain.size()); ++i) {
                    const bool holds = std::find(plain[i].begin(), plain[i].end(), a) != plain[i].end() ||
                                       std::find(plain[i].begin(), plain[i].end(), b) != plain[i].end();
                    if (!holds)
                        continue;
                    if (first < 0) {
                        first = i;
                    } else {
                        // i is past first here, so source and target are different vectors and the
                        // insert does not read from storage it is moving.
                        plain[first].insert(plain[first].end(), plain[i].begin(), plain[i].end());
                        plain.erase(plain.begin() + i);
                        // The erase moved the next set into slot i; without the step back it would
                        // be skipped.
                        --i;
                    }
                }
            }
        }
        ASSERT_EQ(sets.setCount(), static_cast<int>(plain.size()));
        for (int i = 0; i < static_cast<int>(plain.size()); ++i)
            for (const int label : plain[i])
                ASSERT_EQ(sets.position(label), i + 1);
    }
}
