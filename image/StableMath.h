#pragma once

// Maths whose every bit is the same on every processor. The C library picks its sin, cos, exp and pow by
// processor (with fused multiply-adds where the processor has them), and those variants can differ in
// the last bit, which can move a pixel; these use + − × ÷ alone, in a fixed order.

namespace lustrane {

// sin x and cos x within an ulp or so for |x| below 10⁵ (the range beyond is the library's).
void stableSinCos(double x, double& sine, double& cosine);

} // namespace lustrane
