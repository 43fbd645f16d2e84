/*
 * Solves a square set of linear equations. The caller fills the coefficients and rhs of every row,
 * calls solve, and on success reads unknown i from row(i).rhs. Solving overwrites the
 * coefficients, so the rows must be filled again before another solve.
 */
#pragma once

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace lustrane {

// One row of a linear system: coefficients and right-hand side.
template <class T>
class DynamicEquation {
public:
    explicit DynamicEquation(int length) : coefficients(static_cast<size_t>(length), T(0)) {}

    int length() const { return static_cast<int>(coefficients.size()); }

    std::vector<T> coefficients;
    T rhs = T(0);
};

// A square system solved in place by Gaussian elimination with partial
// pivoting; the right-hand sides hold the solution afterwards.
template <class T>
class DynamicEquationSystem {
public:
    explicit DynamicEquationSystem(int rowCount) {
        m_rows.reserve(static_cast<size_t>(rowCount));
        for (int i = 0; i < rowCount; ++i)
            m_rows.push_back(std::make_shared<DynamicEquation<T>>(rowCount));
    }

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    DynamicEquation<T>& row(int i) { return *m_rows[static_cast<size_t>(i)]; }

    // False (and the system half-eliminated) when a pivot is below 1e-10.
    bool solve() {
        const int n = rowCount();
        for (int i = 0; i < n; ++i) {
            // Taking the largest remaining entry of the column as pivot keeps the elimination
            // multipliers at 1 or below, which limits rounding error.
            int best = i;
            T bestValue = std::abs(row(i).coefficients[i]);
            for (int k = i + 1; k < n; ++k) {
                const T v = std::abs(row(k).coefficients[i]);
                if (v > bestValue) {
                    bestValue = v;
                    best = k;
                }
            }
            // The limit is absolute, so a system with very small coefficients can be refused even
            // if it has a solution.
            if (static_cast<double>(bestValue) < 1e-10)
                return false;
            // Swaps pointers, not coefficients. A row reference taken before solve may belong to
            // another index afterwards.
            std::swap(m_rows[static_cast<size_t>(i)], m_rows[static_cast<size_t>(best)]);

            DynamicEquation<T>& pivotRow = row(i);
            const T inverse = T(1) / pivotRow.coefficients[i];
            for (int c = i + 1; c < n; ++c)
                pivotRow.coefficients[c] *= inverse;
            pivotRow.rhs *= inverse;
            pivotRow.coefficients[i] = T(1);

            for (int k = i + 1; k < n; ++k) {
                DynamicEquation<T>& r = row(k);
                const T factor = r.coefficients[i];
                if (factor == T(0))
                    continue;
                for (int c = i + 1; c < n; ++c)
                    r.coefficients[c] -= pivotRow.coefficients[c] * factor;
                r.rhs -= pivotRow.rhs * factor;
                r.coefficients[i] = T(0);
            }
        }
        // Back substitution from the bottom, so row(i).rhs is final before it is used. For 2x + y
        // = 5 and x + 3y = 5, elimination leaves 2.5 and 1, and this step turns 2.5 into 2.5 - 1 *
        // 0.5 = 2.
        for (int i = n - 1; i >= 1; --i)
            for (int j = i - 1; j >= 0; --j)
                row(j).rhs -= row(i).rhs * row(j).coefficients[i];
        return true;
    }

private:
    // Copying a system copies these pointers, so both copies share their rows.
    std::vector<std::shared_ptr<DynamicEquation<T>>> m_rows;
};

} // namespace lustrane
