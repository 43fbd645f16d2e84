#include "image/math/StableMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace lustrane {

namespace {

// π/2 in three parts: k × each of the first two is exact for the k that occur (|k| < 2¹⁷).
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi2 = 6.07710050630396597660e-11;
constexpr double kHalfPi3 = 2.02226624879595063154e-21;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;

// On |r + lo| ≤ π/4, lo the reduction's rounding: sin = r + r³ S(r²) and cos = 1 − r²/2 + r⁴ C(r²),
// Taylor terms to r¹⁷ and r¹⁸, with lo carried to first order and the small terms added last.
double sinOfReduced(double r, double lo) {
    const double z = r * r;
    double p = 1.0 / 355687428096000.0; // 1/17!
    p = 1.0 / 1307674368000.0 - p * z;
    p = 1.0 / 6227020800.0 - p * z;
    p = 1.0 / 39916800.0 - p * z;
    p = 1.0 / 362880.0 - p * z;
    p = 1.0 / 5040.0 - p * z;
    p = 1.0 / 120.0 - p * z;
    p = 1.0 / 6.0 - p * z; // sin r = r − r³ p
    return r + (lo * (1.0 - 0.5 * z) - r * z * p);
}

double cosOfReduced(double r, double lo) {
    const double z = r * r;
    double p = -1.0 / 6402373705728000.0; // −1/18!
    p = p * z + 1.0 / 20922789888000.0;
    p = p * z - 1.0 / 87178291200.0;
    p = p * z + 1.0 / 479001600.0;
    p = p * z - 1.0 / 3628800.0;
    p = p * z + 1.0 / 40320.0;
    p = p * z - 1.0 / 720.0;
    p = p * z + 1.0 / 24.0;
    const double half = 0.5 * z;
    const double w = 1.0 - half;
    // The rounding of 1 − z/2 carried on, so that the small terms are not lost to it.
    return w + (((1.0 - w) - half) + (z * z * p - r * lo));
}

// A value as an unevaluated sum hi + lo, |lo| at most half an ulp of hi.
struct Pair {
    double hi, lo;
};

// Dekker's product and Knuth's sum: hi + lo is a × b or a + b exactly, with no fused multiply-add.
inline Pair twoProduct(double a, double b) {
    constexpr double kSplit = 134217729.0; // 2²⁷ + 1
    const double ca = kSplit * a, ah = ca - (ca - a), al = a - ah;
    const double cb = kSplit * b, bh = cb - (cb - b), bl = b - bh;
    const double p = a * b;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

inline Pair twoSum(double a, double b) {
    const double s = a + b, bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

std::uint64_t bitsOf(double x) {
    std::uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

double fromBits(std::uint64_t u) {
    double x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

// 2ⁿ for a normal exponent n.
double twoTo(int n) {
    return fromBits(std::uint64_t(n + 1023) << 52);
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// ln 2 and ln 2 / 32 with trailing zeros, so that a whole multiple of their first part is exact.
constexpr double kLn2Hi = 0x1.62e42fefa3800p-1, kLn2Lo = 0x1.ef35793c76730p-45;
constexpr double kLn2By32Hi = 0x1.62e42fefa0000p-6, kLn2By32Lo = 0x1.cf79abc9e3b3ap-45;
constexpr double k32ByLn2 = 0x1.71547652b82fep+5;
constexpr double kLn2 = 0x1.62e42fefa39efp-1;
constexpr Pair kHalfPi = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
constexpr Pair kPi = {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};

// 2^(j/32), j = 0 … 31.
constexpr Pair kExp2[32] = {
    {0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.059b0d3158574p+0, 0x1.d73e2a475b465p-55},
    {0x1.0b5586cf9890fp+0, 0x1.8a62e4adc610bp-54},
    {0x1.11301d0125b51p+0, -0x1.6c51039449b3ap-54},
    {0x1.172b83c7d517bp+0, -0x1.19041b9d78a76p-55},
    {0x1.1d4873168b9aap+0, 0x1.e016e00a2643cp-54},
    {0x1.2387a6e756238p+0, 0x1.9b07eb6c70573p-54},
    {0x1.29e9df51fdee1p+0, 0x1.612e8afad1255p-55},
    {0x1.306fe0a31b715p+0, 0x1.6f46ad23182e4p-55},
    {0x1.371a7373aa9cbp+0, -0x1.63aeabf42eae2p-54},
    {0x1.3dea64c123422p+0, 0x1.ada0911f09ebcp-55},
    {0x1.44e086061892dp+0, 0x1.89b7a04ef80d0p-59},
    {0x1.4bfdad5362a27p+0, 0x1.d4397afec42e2p-56},
    {0x1.5342b569d4f82p+0, -0x1.07abe1db13cadp-55},
    {0x1.5ab07dd485429p+0, 0x1.6324c054647adp-54},
    {0x1.6247eb03a5585p+0, -0x1.383c17e40b497p-54},
    {0x1.6a09e667f3bcdp+0, -0x1.bdd3413b26456p-54},
    {0x1.71f75e8ec5f74p+0, -0x1.16e4786887a99p-55},
    {0x1.7a11473eb0187p+0, -0x1.41577ee04992fp-55},
    {0x1.82589994cce13p+0, -0x1.d4c1dd41532d8p-54},
    {0x1.8ace5422aa0dbp+0, 0x1.6e9f156864b27p-54},
    {0x1.93737b0cdc5e5p+0, -0x1.75fc781b57ebcp-57},
    {0x1.9c49182a3f090p+0, 0x1.c7c46b071f2bep-56},
    {0x1.a5503b23e255dp+0, -0x1.d2f6edb8d41e1p-54},
    {0x1.ae89f995ad3adp+0, 0x1.7a1cd345dcc81p-54},
    {0x1.b7f76f2fb5e47p+0, -0x1.5584f7e54ac3bp-56},
    {0x1.c199bdd85529cp+0, 0x1.11065895048ddp-55},
    {0x1.cb720dcef9069p+0, 0x1.503cbd1e949dbp-56},
    {0x1.d5818dcfba487p+0, 0x1.2ed02d75b3707p-55},
    {0x1.dfc97337b9b5fp+0, -0x1.1a5cd4f184b5cp-54},
    {0x1.ea4afa2a490dap+0, -0x1.e9c23179c2893p-54},
    {0x1.f50765b6e4540p+0, 0x1.9d3e12dd8a18bp-54},
};

// k = 256/(1 + j/128) rounded, j = −32 … 64, and −ln(k/256) as a pair. k has nine bits, so that
// m·k/256 splits into exact products.
struct LogEntry {
    double k;
    Pair minusLogOfC;
};
constexpr LogEntry kLogTable[97] = {
    {341, {-0x1.2596010df763ap-2, 0x1.0f76c57075e9ep-58}},
    {338, {-0x1.1c898c16999fbp-2, 0x1.0e5c62aff1c44p-60}},
    {334, {-0x1.1058bf9ae4ad5p-2, -0x1.89fa0ab4cb31dp-58}},
    {331, {-0x1.071b85fcd590dp-2, -0x1.d1707f97bde80p-58}},
    {328, {-0x1.fb9186d5e3e2bp-3, 0x1.caaae64f21acbp-57}},
    {324, {-0x1.e27076e2af2e6p-3, 0x1.61578001e0162p-59}},
    {321, {-0x1.cf6354e09c5dcp-3, -0x1.239a07d55b695p-57}},
    {318, {-0x1.bc286742d8cd6p-3, -0x1.4fce744870f55p-58}},
    {315, {-0x1.a8becfc882f19p-3, 0x1.e8c37918c39ebp-58}},
    {312, {-0x1.9525a9cf456b4p-3, -0x1.d904c1d4e2e26p-57}},
    {309, {-0x1.815c0a14357ebp-3, 0x1.4be48073a0564p-58}},
    {306, {-0x1.6d60fe719d21dp-3, 0x1.caae268ecd179p-57}},
    {303, {-0x1.59338d9982086p-3, 0x1.65d22aa8ad7cfp-58}},
    {301, {-0x1.4ba36f39a55e5p-3, -0x1.68981bcc36756p-57}},
    {298, {-0x1.371fc201e8f74p-3, -0x1.de6cb62af18a0p-58}},
    {295, {-0x1.2266f190a5acbp-3, -0x1.f547bf1809e88p-57}},
    {293, {-0x1.14785846742acp-3, -0x1.a28813e3a7f07p-57}},
    {290, {-0x1.fec9131dbeabbp-4, 0x1.5746b9981b36cp-58}},
    {287, {-0x1.d4313d66cb35dp-4, -0x1.790dd951d90fap-58}},
    {285, {-0x1.b78c82bb0eda1p-4, -0x1.0878cf0327e21p-61}},
    {282, {-0x1.8c345d6319b21p-4, 0x1.4a697ab3424a9p-61}},
    {280, {-0x1.6f0d28ae56b4cp-4, 0x1.906d99184b992p-58}},
    {278, {-0x1.51b073f06183fp-4, -0x1.a49e39a1a8be4p-58}},
    {275, {-0x1.253f62f0a1417p-4, 0x1.c125963fc4cfdp-62}},
    {273, {-0x1.075983598e471p-4, -0x1.80da5333c45b8p-59}},
    {271, {-0x1.d276b8adb0b52p-5, -0x1.1e3c53257fd47p-61}},
    {269, {-0x1.95c830ec8e3ebp-5, -0x1.f5a0e80520bf2p-59}},
    {266, {-0x1.39e87b9febd60p-5, 0x1.5bfa937f551bbp-59}},
    {264, {-0x1.f829b0e783300p-6, -0x1.33e3f04f1ef23p-60}},
    {262, {-0x1.7b91b07d5b11bp-6, 0x1.5b602ace3a510p-60}},
    {260, {-0x1.fc0a8b0fc03e4p-7, 0x1.83092c59642a1p-62}},
    {258, {-0x1.fe02a6b106789p-8, 0x1.e44b7e3711ebfp-67}},
    {256, {0x0.0p+0, 0x0.0p+0}},
    {254, {0x1.010157588de71p-7, 0x1.46662d417ced0p-62}},
    {252, {0x1.0205658935847p-6, 0x1.27c8e8416e71fp-60}},
    {250, {0x1.8492528c8cabfp-6, -0x1.d192d0619fa67p-60}},
    {248, {0x1.0415d89e74444p-5, 0x1.c05cf1d753622p-59}},
    {246, {0x1.466aed42de3eap-5, -0x1.cdd6f7f4a137ep-59}},
    {245, {0x1.67c94f2d4bb58p-5, 0x1.0413e6505e603p-59}},
    {243, {0x1.aaef2d0fb10fcp-5, 0x1.a353bb42e0addp-61}},
    {241, {0x1.eea31c006b87cp-5, -0x1.3e4fc93b7b66cp-59}},
    {239, {0x1.1973bd1465567p-4, -0x1.7558367a6acf6p-59}},
    {237, {0x1.3bdf5a7d1ee64p-4, 0x1.7a976d3b5b45fp-59}},
    {236, {0x1.4d3115d207eacp-4, 0x1.769f42c7842ccp-58}},
    {234, {0x1.700d30aeac0e1p-4, -0x1.72566212cdd05p-61}},
    {232, {0x1.9335e5d594989p-4, -0x1.478a85704ccb7p-58}},
    {231, {0x1.a4e7640b1bc38p-4, -0x1.5b5ca203e4259p-58}},
    {229, {0x1.c885801bc4b23p-4, 0x1.a38cb559a6706p-58}},
    {228, {0x1.da727638446a2p-4, 0x1.401fa71733019p-58}},
    {226, {0x1.fe89139dbd566p-4, -0x1.ac9f4215f9393p-58}},
    {224, {0x1.1178e8227e47cp-3, -0x1.0e63a5f01c691p-58}},
    {223, {0x1.1aa2b7e23f72ap-3, -0x1.c6ef1d9b2ef7ep-59}},
    {221, {0x1.2d1610c86813ap-3, -0x1.499a3f25af95fp-58}},
    {220, {0x1.365fcb0159016p-3, 0x1.7d411a5b944adp-58}},
    {218, {0x1.4913d8333b561p-3, -0x1.0d5604930f135p-58}},
    {217, {0x1.527e5e4a1b58dp-3, -0x1.71a9682395bfdp-61}},
    {216, {0x1.5bf406b543db2p-3, -0x1.1f5b44c0df7e7p-61}},
    {214, {0x1.6f0128b756abcp-3, -0x1.8de59c21e166cp-57}},
    {213, {0x1.7898d85444c73p-3, 0x1.ef8f6ebcfb201p-58}},
    {211, {0x1.8beafeb38fe8cp-3, 0x1.55aa8b6997a40p-58}},
    {210, {0x1.95a5adcf7017fp-3, 0x1.142c507fb7a3dp-58}},
    {209, {0x1.9f6c407089664p-3, 0x1.35a19605e67efp-59}},
    {207, {0x1.b31d8575bce3dp-3, -0x1.6353ab386a94dp-57}},
    {206, {0x1.bd087383bd8adp-3, 0x1.dd355f6a516d7p-60}},
    {205, {0x1.c6ffbc6f00f71p-3, -0x1.8e58b2c57a4a5p-57}},
    {204, {0x1.d1037f2655e7bp-3, 0x1.60629242471a2p-57}},
    {202, {0x1.e530effe71012p-3, 0x1.2276041f43042p-59}},
    {201, {0x1.ef5ade4dcffe6p-3, -0x1.08ab2ddc708a0p-58}},
    {200, {0x1.f991c6cb3b379p-3, 0x1.f665066f980a2p-57}},
    {199, {0x1.01eae5626c691p-2, -0x1.18290bd2932e2p-59}},
    {197, {0x1.0c42d676162e3p-2, 0x1.162c79d5d11eep-58}},
    {196, {0x1.1178e8227e47cp-2, -0x1.0e63a5f01c691p-57}},
    {195, {0x1.16b5ccbacfb73p-2, 0x1.66fbd28b40935p-56}},
    {194, {0x1.1bf99635a6b95p-2, -0x1.12aeb84249223p-57}},
    {193, {0x1.214456d0eb8d4p-2, 0x1.f7ae91aeba60ap-57}},
    {192, {0x1.269621134db92p-2, 0x1.e0efadd9db02bp-56}},
    {191, {0x1.2bef07cdc9354p-2, -0x1.82dad7fd86088p-56}},
    {189, {0x1.36b6776be1117p-2, -0x1.324f0e883858ep-58}},
    {188, {0x1.3c25277333184p-2, -0x1.2ad27e50a8ec6p-56}},
    {187, {0x1.419b423d5e8c7p-2, 0x1.0dbb243827392p-57}},
    {186, {0x1.4718dc271c41bp-2, 0x1.8fb4c14c56eefp-60}},
    {185, {0x1.4c9e09e172c3cp-2, -0x1.123615b147a5dp-58}},
    {184, {0x1.522ae0738a3d8p-2, -0x1.8f7e9b38a6979p-57}},
    {183, {0x1.57bf753c8d1fbp-2, -0x1.0908d15f88b63p-57}},
    {182, {0x1.5d5bddf595f30p-2, -0x1.6541148cbb8a2p-56}},
    {181, {0x1.630030b3aac49p-2, 0x1.dc18ce51fff99p-57}},
    {180, {0x1.68ac83e9c6a14p-2, 0x1.a64eadd740178p-58}},
    {179, {0x1.6e60ee6af1972p-2, 0x1.657c222d868cdp-58}},
    {178, {0x1.741d876c67bb1p-2, 0x1.84a4ee3059583p-56}},
    {177, {0x1.79e26687cfb3ep-2, -0x1.c168817443f22p-56}},
    {176, {0x1.7fafa3bd8151cp-2, -0x1.219024acd3b77p-58}},
    {175, {0x1.85855776dcbfbp-2, -0x1.486666443b153p-56}},
    {174, {0x1.8b639a88b2df5p-2, -0x1.70f2f38238303p-56}},
    {173, {0x1.914a8635bf68ap-2, -0x1.ad4bb98c1f2c5p-56}},
    {172, {0x1.973a3431356aep-2, -0x1.89d2816cf838fp-57}},
    {172, {0x1.973a3431356aep-2, -0x1.89d2816cf838fp-57}},
    {171, {0x1.9d32bea15ed3bp-2, 0x1.87bcbcfd3e187p-59}},
};

// atan(j/64), j = 0 … 64.
constexpr Pair kAtanOf64ths[65] = {
    {0x0.0p+0, 0x0.0p+0},
    {0x1.fff555bbb729bp-7, -0x1.220c39d4dff50p-61},
    {0x1.ffd55bba97625p-6, -0x1.5ec431444912cp-60},
    {0x1.7fb818430da2ap-5, -0x1.86ef8f794f105p-63},
    {0x1.ff55bb72cfdeap-5, -0x1.c934d86d23f1dp-60},
    {0x1.3f59f0e7c559dp-4, 0x1.ac4ce285df847p-58},
    {0x1.7ee182602f10fp-4, -0x1.cfb654c0c3d98p-58},
    {0x1.be39ebe6f07c3p-4, 0x1.f7b8f29a05987p-58},
    {0x1.fd5ba9aac2f6ep-4, -0x1.cd37686760c17p-59},
    {0x1.1e1fafb043727p-3, -0x1.b485914dacf8cp-59},
    {0x1.3d6eee8c6626cp-3, 0x1.61a3b0ce9281bp-57},
    {0x1.5c9811e3ec26ap-3, -0x1.054ab2c010f3dp-58},
    {0x1.7b97b4bce5b02p-3, 0x1.347b0b4f881cap-58},
    {0x1.9a6a8e96c8626p-3, 0x1.cf601e7b4348ep-59},
    {0x1.b90d7529260a2p-3, 0x1.17b10d2e0e5abp-61},
    {0x1.d77d5df205736p-3, 0x1.c648d1534597ep-57},
    {0x1.f5b75f92c80ddp-3, 0x1.8ab6e3cf7afbdp-57},
    {0x1.09dc597d86362p-2, 0x1.62e47390cb865p-56},
    {0x1.18bf5a30bf178p-2, 0x1.30ca4748b1bf9p-57},
    {0x1.278372057ef46p-2, -0x1.077cdd36dfc81p-56},
    {0x1.362773707ebccp-2, -0x1.963a544b672d8p-57},
    {0x1.44aa436c2af0ap-2, -0x1.5d5e43c55b3bap-56},
    {0x1.530ad9951cd4ap-2, -0x1.2566480884082p-57},
    {0x1.614840309cfe2p-2, -0x1.a725715711f00p-56},
    {0x1.6f61941e4def1p-2, -0x1.c63aae6f6e918p-56},
    {0x1.7d5604b63b3f7p-2, 0x1.69c885c2b249ap-56},
    {0x1.8b24d394a1b25p-2, 0x1.b6d0ba3748fa8p-56},
    {0x1.98cd5454d6b18p-2, 0x1.9e6c988fd0a77p-56},
    {0x1.a64eec3cc23fdp-2, -0x1.24dec1b50b7ffp-56},
    {0x1.b3a911da65c6cp-2, 0x1.ae187b1ca5040p-56},
    {0x1.c0db4c94ec9f0p-2, -0x1.cc1ce70934c34p-56},
    {0x1.cde53432c1351p-2, -0x1.a2cfa4418f1adp-56},
    {0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56},
    {0x1.e77eb7f175a34p-2, 0x1.0e53dc1bf3435p-56},
    {0x1.f40dd0b541418p-2, -0x1.a3992dc382a23p-57},
    {0x1.0039c73c1a40cp-1, -0x1.b32c949c9d593p-55},
    {0x1.0657e94db30d0p-1, -0x1.d5b495f6349e6p-56},
    {0x1.0c6145b5b43dap-1, 0x1.974fa13b5404fp-58},
    {0x1.1255d9bfbd2a9p-1, -0x1.2bdaee1c0ee35p-58},
    {0x1.1835a88be7c13p-1, 0x1.c621cec00c301p-55},
    {0x1.1e00babdefeb4p-1, -0x1.928df287a668fp-58},
    {0x1.23b71e2cc9e6ap-1, 0x1.c421c9f38224ep-57},
    {0x1.2958e59308e31p-1, -0x1.09e73b0c6c087p-56},
    {0x1.2ee628406cbcap-1, 0x1.c5d5e9ff0cf8dp-55},
    {0x1.345f01cce37bbp-1, 0x1.1021137c71102p-55},
    {0x1.39c391cd4171ap-1, -0x1.2304331d8bf46p-55},
    {0x1.3f13fb89e96f4p-1, 0x1.ecf8b492644f0p-56},
    {0x1.445065b795b56p-1, -0x1.f76d0163f79c8p-56},
    {0x1.4978fa3269ee1p-1, 0x1.2419a87f2a458p-56},
    {0x1.4e8de5bb6ec04p-1, 0x1.4a33dbeb3796cp-55},
    {0x1.538f57b89061fp-1, -0x1.1bb74abda520cp-55},
    {0x1.587d81f732fbbp-1, -0x1.5e5c9d8c5a950p-56},
    {0x1.5d58987169b18p-1, 0x1.0028e4bc5e7cap-57},
    {0x1.6220d115d7b8ep-1, -0x1.2b785350ee8c1p-57},
    {0x1.66d663923e087p-1, -0x1.6ea6febe8bbbap-56},
    {0x1.6b798920b3d99p-1, -0x1.a80386188c50ep-55},
    {0x1.700a7c5784634p-1, -0x1.8c34d25aadef6p-56},
    {0x1.748978fba8e0fp-1, 0x1.7b2a6165884a1p-59},
    {0x1.78f6bbd5d315ep-1, 0x1.406a089803740p-55},
    {0x1.7d528289fa093p-1, 0x1.560821e2f3aa9p-55},
    {0x1.819d0b7158a4dp-1, -0x1.bf76229d3b917p-56},
    {0x1.85d69576cc2c5p-1, 0x1.6b66e7fc8b8c3p-57},
    {0x1.89ff5ff57f1f8p-1, -0x1.55b9a5e177a1bp-55},
    {0x1.8e17aa99cc05ep-1, -0x1.ec182ab042f61p-56},
    {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55},
};

// e^(x + xlo), |xlo| far below an ulp of x: x = (32n + j)·ln 2/32 + r, |r| ≤ ln 2/64, then
// 2ⁿ · 2^(j/32) · e^r with e^r − 1 to r⁶.
// expOf for −745.2 ≤ x < 709.8.
__attribute__((always_inline)) inline double expOfInRange(double x, double xlo) {
    constexpr double kShift = 0x1.8p52; // rounds to a whole number
    const double kd = (x * k32ByLn2 + kShift) - kShift;
    const long long k = static_cast<long long>(kd);
    const double r = ((x - kd * kLn2By32Hi) - kd * kLn2By32Lo) + xlo;
    // In pairs of terms (Estrin) rather than Horner's one long chain: half the wait
    const double r2 = r * r;
    const double p =
        r + r2 * ((0.5 + r * (1.0 / 6.0)) + r2 * ((1.0 / 24.0 + r * (1.0 / 120.0)) + r2 * (1.0 / 720.0)));
    const int j = int(k & 31);
    const int n = int((k - j) / 32);
    const Pair t = kExp2[j];
    const double y = t.hi + (t.hi * p + t.lo);
    if (n > 1023)
        return y * twoTo(1023) * twoTo(n - 1023);
    if (n < -1021)
        return y * twoTo(n + 1000) * twoTo(-1000);
    return y * twoTo(n);
}

__attribute__((always_inline)) inline double expOf(double x, double xlo) {
    if (!(x < 709.8))
        return x != x ? x : kInf;
    if (x < -745.2)
        return 0.0;
    return expOfInRange(x, xlo);
}

// e^x within 2⁻⁴⁸ or so for |x| < 700, for the float forms: as expOf, with e^r − 1 in pairs of
// terms (Estrin) rather than one long chain, and 2^(j/32) to a double.
double roughExpOf(double x) {
    constexpr double kShift = 0x1.8p52;
    const double kd = (x * k32ByLn2 + kShift) - kShift;
    const long long k = static_cast<long long>(kd);
    const double r = (x - kd * kLn2By32Hi) - kd * kLn2By32Lo, r2 = r * r;
    const double p =
        r + r2 * ((0.5 + r * (1.0 / 6.0)) + r2 * ((1.0 / 24.0 + r * (1.0 / 120.0)) + r2 * (1.0 / 720.0)));
    const int j = int(k & 31);
    const double t = kExp2[j].hi;
    return (t + t * p) * twoTo(int((k - j) / 32));
}

// x = 2ᵉ·m for a finite x > 0, m in [0.75, 1.5).
struct Mantissa {
    double e, m;
};

inline Mantissa mantissaOf(double x) {
    int e = 0;
    if (bitsOf(x) < (std::uint64_t(1) << 52)) { // subnormal
        x *= 0x1p54;
        e = -54;
    }
    // Without a branch on m ≥ 1.5, which image data would mispredict half the time: the exponent
    // of x / 0.75 is e, and taking it off x's exponent leaves m.
    const std::uint64_t bits = bitsOf(x), offset = bitsOf(0.75);
    const std::uint64_t scale = (bits - offset) & (std::uint64_t(0xfff) << 52);
    e += int(std::int64_t(bits - offset) >> 52);
    const double m = fromBits(bits - scale);
    return {double(e), m};
}

// ln(1 + t) − t + t²/2, to t⁹ (|t| < 2⁻⁶·⁹: the next term is below 2⁻⁷²).
double logTail(double t) {
    // In pairs (Estrin) rather than Horner's one long chain: the same terms, a third of the latency.
    const double t2 = t * t;
    const double low = (1.0 / 3.0 - t * 0.25) + t2 * (0.2 - t * (1.0 / 6.0));
    const double high = (1.0 / 7.0 - t * 0.125) + t2 * (1.0 / 9.0);
    return t * t2 * (low + (t2 * t2) * high);
}

// c of kLogTable and −ln c, its first part cut to a multiple of 2⁻⁴³, as kLn2Hi is one, so that
// e·ln 2 − ln c adds up exactly.
struct AlignedLog {
    double c;
    Pair minusLogOfC;
};
struct AlignedLogs {
    AlignedLog of[97];
};
constexpr AlignedLogs alignedLogs() {
    AlignedLogs a{};
    for (int i = 0; i < 97; ++i) {
        const Pair p = kLogTable[i].minusLogOfC;
        const double hi = (p.hi + 0x1p10) - 0x1p10;
        a.of[i] = {kLogTable[i].k * 0x1p-8, {hi, (p.hi - hi) + p.lo}};
    }
    return a;
}
constexpr AlignedLogs kAlignedLogs = alignedLogs();

// m's index in kLogTable, j + 32 for j = (m − 1)·128 rounded half up: (m − 1)·128 is exact.
inline int logIndexOf(double m) {
    return int((m - 1.0) * 128.0 + 32.5);
}

// ln x as hi + lo, not yet added up, within an ulp or so of it: with c = k/256 near 1/m, ln x =
// e·ln 2 − ln c + ln(1 + r), r = m·c − 1 rounded once from mh·c − 1 and (m − mh)·c, m cut to mh at
// 2⁻²⁴ so that mh·c − 1 is exact. e·ln 2 − ln c adds up exactly, and its |a| ≥ |r| unless a = 0,
// so that the rounding of a + r is known; r's own, half an ulp of r, is at most an ulp of the sum.
__attribute__((always_inline)) inline Pair quickLogOf(double x) {
    const Mantissa q = mantissaOf(x);
    const AlignedLog& entry = kAlignedLogs.of[logIndexOf(q.m)];
    const double c = entry.c;
    const double mh = (q.m + 0x1p28) - 0x1p28;
    const double r = (mh * c - 1.0) + (q.m - mh) * c;
    const double a = q.e * kLn2Hi + entry.minusLogOfC.hi;
    const double s = a + r, r2 = r * r;
    return {s, ((a - s) + r) + ((logTail(r) - 0.5 * r2) + (q.e * kLn2Lo + entry.minusLogOfC.lo))};
}

// ln x within 2⁻⁵⁰ or so, for the float forms.
double roughLogOf(double x) {
    const Pair p = quickLogOf(x);
    return p.hi + p.lo;
}

// ln x within 2⁻⁵² or so of ln x's larger part, for pow's float form, whose e^z needs far less: as
// quickLogOf, in plain doubles. m·c − 1 has an error of 2⁻⁵³ at most, none where c = 1.
double plainLogOf(double x) {
    const Mantissa q = mantissaOf(x);
    const AlignedLog& entry = kAlignedLogs.of[logIndexOf(q.m)];
    const double r = q.m * entry.c - 1.0, r2 = r * r;
    // ln(1 + r) − r to r⁷ (|r| < 2⁻⁶·⁹)
    const double tail =
        r2 * ((-0.5 + r * (1.0 / 3.0)) + r2 * ((-0.25 + r * 0.2) + r2 * (-1.0 / 6.0 + r * (1.0 / 7.0))));
    return (q.e * kLn2Hi + entry.minusLogOfC.hi) + (r + (tail + (q.e * kLn2Lo + entry.minusLogOfC.lo)));
}

// atan(y/x) for 0 ≤ y ≤ x, x > 0 finite, as a pair: atan(c) + atan(t), c = j/8 the nearest eighth
// to y/x and t = (y − c·x)/(x + c·y), |t| ≤ 1/16, each part carried as a pair. For the tiny and huge
// arguments that quickAtanRatio leaves out.
Pair atanRatio(double y, double x) {
    if (x > 0x1p500) {
        x *= 0x1p-600;
        y *= 0x1p-600;
    } else if (x < 0x1p-500) {
        x *= 0x1p600;
        y *= 0x1p600;
    }
    const int j = int((y / x) * 8.0 + 0.5);
    const double c = j * 0.125;
    const Pair cx = twoProduct(c, x);
    // y − c·x exactly: the first difference is exact but where y/x lies within an ulp or so of an
    // eighth's midpoint, and y < c·x/2
    const Pair n0 = twoSum(y, -cx.hi);
    const Pair n = twoSum(n0.hi, n0.lo - cx.lo);
    const Pair cy = twoProduct(c, y);
    const Pair d = twoSum(x, cy.hi);
    const double dl = d.lo + cy.lo;
    const double th = n.hi / d.hi;
    const Pair thd = twoProduct(th, d.hi);
    const double tl = (((n.hi - thd.hi) - thd.lo) + n.lo - th * dl) / d.hi;
    const double z = th * th;
    const double tail =
        th * z *
        (-1.0 / 3.0 +
         z * (0.2 + z * (-1.0 / 7.0 + z * (1.0 / 9.0 + z * (-1.0 / 11.0 + z * (1.0 / 13.0 - z / 15.0))))));
    const Pair a = kAtanOf64ths[8 * j];
    const Pair s = twoSum(a.hi, th);
    return {s.hi, s.lo + (a.lo + tl + tail)};
}

// atan(y/x) as atanRatio, in plain doubles: within 2⁻⁵⁰ or so, for the float forms.
double roughAtanRatio(double y, double x) {
    const int j = int((y / x) * 8.0 + 0.5);
    const double c = j * 0.125;
    const double t = (y - c * x) / (x + c * y);
    const double z = t * t;
    const double tail =
        t * z *
        (-1.0 / 3.0 +
         z * (0.2 + z * (-1.0 / 7.0 + z * (1.0 / 9.0 + z * (-1.0 / 11.0 + z * (1.0 / 13.0 - z / 15.0))))));
    const Pair a = kAtanOf64ths[8 * j];
    return a.hi + (t + (a.lo + tail));
}

// atan2 for finite, non-zero y and x of float range.
double roughAtan2(double y, double x) {
    const double ay = std::fabs(y), ax = std::fabs(x);
    double t = ay <= ax ? roughAtanRatio(ay, ax) : kHalfPi.hi - (roughAtanRatio(ax, ay) - kHalfPi.lo);
    if (x < 0.0)
        t = kPi.hi - (t - kPi.lo);
    return std::copysign(t, y);
}


// atan(y/x) for 0 < y ≤ x as hi + lo, not yet added up: atan(c) + atan(t), c = j/64 the nearest
// 64th to y/x and t = (y − c·x)/(x + c·y), |t| ≤ 1/128, with no pair arithmetic but the sums whose
// order is known: c has 7 bits, so that c·xh is exact for x cut to 46, and y − c·xh too; atan c ≥ |t|.
// Within an ulp or so: t's error, an ulp and a half of t, is at most that of the sum, which
// is no smaller than |t| where j > 0; where j = 0, t = y/x rounded once.
// Inlined, so that atan(a) with x = 1 loses its division and splits of x.
__attribute__((always_inline)) inline Pair quickAtanRatio(double y, double x) {
    // j = 1 only for y/x safely above 1/128, so that y ≥ c·x/2 and y − c·xh is exact for every j;
    // j and c from one rounding to a whole number, without the waits of conversions
    const double shifted = ((y / x) * 64.0 - 0.0001) + 0x1p52;
    const int j = int(bitsOf(shifted) & 127);
    const double c = (shifted - 0x1p52) * (1.0 / 64.0);
    constexpr double kCut = 129.0; // 2⁷ + 1
    const double gx = kCut * x, xh = gx - (gx - x);
    const double nh = y - c * xh, nl = -(c * (x - xh));
    const double t = (nh + nl) / (x + c * y);
    const double z = t * t;
    const double tail = t * z * (-1.0 / 3.0 + z * (0.2 + z * (-1.0 / 7.0 + z * (1.0 / 9.0))));
    const Pair a = kAtanOf64ths[j];
    const double hi = a.hi + t;
    return {hi, ((a.hi - hi) + t) + (a.lo + tail)};
}

// c − v for c ≥ |v| in pairs, not yet added up.
Pair quickMinus(Pair c, Pair v) {
    const double hi = c.hi - v.hi;
    return {hi, ((c.hi - hi) - v.hi) + (c.lo - v.lo)};
}

// Where the quick atan paths hold: no scaling, no zeros, infinities or NaN.
bool inQuickRange(double x) {
    const double a = std::fabs(x);
    return a > 0x1p-500 && a < 0x1p500;
}

// c − v for pairs, rounded.
double minus(Pair c, Pair v) {
    const Pair s = twoSum(c.hi, -v.hi);
    return s.hi + (s.lo + (c.lo - v.lo));
}

struct Reduced {
    double r, lo;
    int quadrant;
};

// x − k·π/2 as r + lo: the first two products are exact, and so is the first difference.
Reduced reduced(double x) {
    // x·2/π rounded to a whole number as nearbyint does, without its call (|x| < 10⁵)
    constexpr double kShift = 0x1.8p52;
    const double k = (x * kTwoOverPi + kShift) - kShift;
    const double t = x - k * kHalfPi1, w = k * kHalfPi2;
    const double r = t - w;
    return {r, ((t - r) - w) - k * kHalfPi3, int(static_cast<long long>(k) & 3)};
}

// 0 for a y that is not whole, 1 for an odd one, 2 for an even one.
int wholeKind(double y) {
    if (std::floor(y) != y)
        return 0;
    return std::fabs(y) < 0x1p53 && std::floor(y * 0.5) != y * 0.5 ? 1 : 2;
}

// pow's answers for a zero or infinite x or y (y ≠ 0, x ≠ 1, neither NaN).
double powAtTheEdges(double x, double y) {
    const bool odd = wholeKind(y) == 1;
    if (std::isinf(y)) {
        const double ax = std::fabs(x);
        return ax == 1.0 ? 1.0 : (ax < 1.0) == (y < 0.0) ? kInf : 0.0;
    }
    if (x == 0.0)
        return y < 0.0 ? (odd ? std::copysign(kInf, x) : kInf) : (odd ? x : 0.0);
    // x infinite
    const double magnitude = y > 0.0 ? kInf : 0.0;
    return x < 0.0 && odd ? -magnitude : magnitude;
}

} // namespace

void stableSinCos(double x, double& sine, double& cosine) {
    if (!(std::fabs(x) < 1.0e5)) {
        sine = std::sin(x);
        cosine = std::cos(x);
        return;
    }
    if (x == 0.0) { // either zero, its sign kept
        sine = x;
        cosine = 1.0;
        return;
    }
    const Reduced q = reduced(x);
    const double s = sinOfReduced(q.r, q.lo), c = cosOfReduced(q.r, q.lo);
    switch (q.quadrant) {
    case 0:
        sine = s, cosine = c;
        break;
    case 1:
        sine = c, cosine = -s;
        break;
    case 2:
        sine = -s, cosine = -c;
        break;
    default:
        sine = -c, cosine = s;
        break;
    }
}

double stableSin(double x) {
    if (!(std::fabs(x) < 1.0e5))
        return std::sin(x);
    if (x == 0.0)
        return x;
    const Reduced q = reduced(x);
    const double v = q.quadrant & 1 ? cosOfReduced(q.r, q.lo) : sinOfReduced(q.r, q.lo);
    return q.quadrant & 2 ? -v : v;
}

double stableCos(double x) {
    if (!(std::fabs(x) < 1.0e5))
        return std::cos(x);
    const Reduced q = reduced(x);
    const double v = q.quadrant & 1 ? sinOfReduced(q.r, q.lo) : cosOfReduced(q.r, q.lo);
    return (q.quadrant + 1) & 2 ? -v : v;
}

double stableTan(double x) {
    if (!(std::fabs(x) < 1.0e5))
        return std::tan(x);
    if (x == 0.0)
        return x;
    const Reduced q = reduced(x);
    const double s = sinOfReduced(q.r, q.lo), c = cosOfReduced(q.r, q.lo);
    return q.quadrant & 1 ? -c / s : s / c;
}

double stableExp(double x) {
    return expOf(x, 0.0);
}

double stableLog(double x) {
    if (!(x > 0.0) || std::isinf(x))
        return x == 0.0 ? -kInf : x > 0.0 || x != x ? x : kNaN;
    // Within an ulp, most calls within half of one.
    const Pair p = quickLogOf(x);
    return p.hi + p.lo;
}

namespace {

// pow's answer where it needs no logarithm (the edges, whole powers of a negative base that is
// not finite, 1 and 2 and ½), else NaN with done false; base is |x| and sign the answer's sign.
bool powWithoutLog(double x, double y, double& answer, double& base, double& sign) {
    answer = 1.0;
    if (y == 0.0 || x == 1.0)
        return true;
    answer = x + y;
    if (x != x || y != y)
        return true;
    if (x == 0.0 || std::isinf(x) || std::isinf(y)) {
        answer = powAtTheEdges(x, y);
        return true;
    }
    answer = y == 1.0 ? x : x * x;
    if (y == 1.0 || y == 2.0)
        return true;
    sign = 1.0;
    base = x;
    if (x < 0.0) {
        const int kind = wholeKind(y);
        answer = kNaN;
        if (kind == 0)
            return true;
        sign = kind == 1 ? -1.0 : 1.0;
        base = -x;
    } else if (y == 0.5) {
        answer = std::sqrt(x);
        return true;
    }
    return false;
}

// Whether pow(x, y) takes the logarithm as it stands: x positive, finite and not 1, y finite and
// none of 0, 1, 2 and ½. Pixel code's calls mostly are, and pass this one test instead of each of
// powWithoutLog's.
inline bool plainPowArguments(double x, double y) {
    // Past the first tests neither is NaN, so that equality is that of the bits (y's zero either sign).
    const std::uint64_t bx = bitsOf(x), by = bitsOf(y);
    return x > 0.0 && x < kInf && std::fabs(y) < kInf && bx != bitsOf(1.0) && (by << 1) != 0 &&
           by != bitsOf(1.0) && by != bitsOf(2.0) && by != bitsOf(0.5);
}

} // namespace

double stablePow(double x, double y) {
    double answer, base = x, sign = 1.0;
    if (!plainPowArguments(x, y) && powWithoutLog(x, y, answer, base, sign))
        return answer;
    const Pair q = quickLogOf(base);
    const double lh = q.hi + q.lo;
    const Pair l = {lh, q.lo - (lh - q.hi)};
    const double guess = y * l.hi;
    if (!(guess < 709.8)) // as expOf has it: guess is no NaN
        return sign * kInf;
    if (guess < -745.2)
        return sign * 0.0;
    // z.hi is guess, whose range is known now.
    const Pair z = twoProduct(y, l.hi);
    return sign * expOfInRange(z.hi, z.lo + y * l.lo);
}

float stablePow(float x, float y) {
    double answer, base = x, sign = 1.0;
    if (!plainPowArguments(x, y) && powWithoutLog(x, y, answer, base, sign))
        return float(answer);
    const double z = double(y) * plainLogOf(base); // |z| within 2⁻⁴⁵ or so, far below a float's ulp
    // e^z within 2⁻⁴⁸ or so: rounded to float as the truth but where the truth lies that near a midpoint
    return float(sign * (std::fabs(z) < 700.0 ? roughExpOf(z) : expOf(z, 0.0)));
}

double stableAtan(double x) {
    if (inQuickRange(x)) {
        const double a = std::fabs(x);
        const Pair q = a <= 1.0 ? quickAtanRatio(a, 1.0) : quickMinus(kHalfPi, quickAtanRatio(1.0, a));
        return std::copysign(q.hi + q.lo, x);
    }
    if (x != x)
        return x;
    const double a = std::fabs(x);
    if (a < 0x1p-28)
        return x;
    if (std::isinf(a))
        return std::copysign(kHalfPi.hi, x);
    if (a <= 1.0) {
        const Pair p = atanRatio(a, 1.0);
        return std::copysign(p.hi + p.lo, x);
    }
    return std::copysign(minus(kHalfPi, atanRatio(1.0, a)), x);
}

double stableAtan2(double y, double x) {
    // The quick path first: its range leaves out zeros, infinities and NaN.
    if (inQuickRange(y) && inQuickRange(x)) {
        const double ay = std::fabs(y), ax = std::fabs(x);
        Pair q = ay <= ax ? quickAtanRatio(ay, ax) : quickMinus(kHalfPi, quickAtanRatio(ax, ay));
        if (x < 0.0)
            q = quickMinus(kPi, q);
        return std::copysign(q.hi + q.lo, y);
    }
    if (x != x || y != y)
        return x + y;
    const bool left = std::signbit(x);
    if (y == 0.0)
        return left ? std::copysign(kPi.hi, y) : y;
    if (x == 0.0)
        return std::copysign(kHalfPi.hi, y);
    if (std::isinf(x)) {
        const double quarter = std::isinf(y) ? 0.25 * (left ? 3.0 : 1.0) : (left ? 1.0 : 0.0);
        return std::copysign(quarter * kPi.hi, y);
    }
    if (std::isinf(y))
        return std::copysign(kHalfPi.hi, y);
    const double ay = std::fabs(y), ax = std::fabs(x);
    Pair t = ay <= ax ? atanRatio(ay, ax) : Pair{0.0, 0.0};
    if (ay > ax) {
        const Pair p = atanRatio(ax, ay);
        const Pair s = twoSum(kHalfPi.hi, -p.hi);
        t = {s.hi, s.lo + (kHalfPi.lo - p.lo)};
    }
    return std::copysign(left ? minus(kPi, t) : t.hi + t.lo, y);
}

double stableAcos(double x) {
    if (!(std::fabs(x) <= 1.0))
        return x != x ? x : kNaN;
    return stableAtan2(std::sqrt((1.0 - x) * (1.0 + x)), x);
}

double stableAsin(double x) {
    if (!(std::fabs(x) <= 1.0))
        return x != x ? x : kNaN;
    return stableAtan2(x, std::sqrt((1.0 - x) * (1.0 + x)));
}

double stableCosh(double x) {
    const double a = std::fabs(x);
    if (a > 709.0) // e^a / 2, which outlives e^a
        return expOf(a - kLn2Hi, -kLn2Lo);
    const double e = expOf(a, 0.0);
    return 0.5 * e + 0.5 / e;
}

double stableSinh(double x) {
    const double a = std::fabs(x);
    if (a < 0x1p-28 || a != a)
        return x;
    if (a < 1.0) { // the series to x¹⁷, where e^a − e^−a would cancel
        const double z = x * x;
        return x + x * z *
                       (1.0 / 6.0 +
                        z * (1.0 / 120.0 +
                             z * (1.0 / 5040.0 +
                                  z * (1.0 / 362880.0 +
                                       z * (1.0 / 39916800.0 +
                                            z * (1.0 / 6227020800.0 +
                                                 z * (1.0 / 1307674368000.0 + z / 355687428096000.0)))))));
    }
    if (a > 709.0)
        return std::copysign(expOf(a - kLn2Hi, -kLn2Lo), x);
    const double e = expOf(a, 0.0);
    return std::copysign(0.5 * e - 0.5 / e, x);
}

double stableAsinh(double x) {
    const double a = std::fabs(x);
    if (a < 0x1p-28 || !(a < kInf))
        return x;
    double v;
    if (a > 0x1p28)
        v = stableLog(a) + kLn2;
    else if (a > 2.0)
        v = stableLog(2.0 * a + 1.0 / (std::sqrt(a * a + 1.0) + a));
    else
        v = std::log1p(a + a * a / (1.0 + std::sqrt(1.0 + a * a)));
    return std::copysign(v, x);
}

double stableAcosh(double x) {
    if (!(x >= 1.0))
        return x != x ? x : kNaN;
    if (x > 0x1p28)
        return std::isinf(x) ? x : stableLog(x) + kLn2;
    if (x > 2.0)
        return stableLog(2.0 * x - 1.0 / (x + std::sqrt(x * x - 1.0)));
    const double t = x - 1.0;
    return std::log1p(t + std::sqrt(2.0 * t + t * t));
}

float stableLog(float x) {
    const double d = x;
    return d > 0.0 && !std::isinf(d) ? float(roughLogOf(d)) : float(stableLog(d));
}

float stableAtan(float x) {
    const double a = std::fabs(double(x));
    if (!(a < kInf) || a < 0x1p-28)
        return float(stableAtan(double(x)));
    const double t = a <= 1.0 ? roughAtanRatio(a, 1.0) : kHalfPi.hi - (roughAtanRatio(1.0, a) - kHalfPi.lo);
    return float(std::copysign(t, double(x)));
}

float stableAtan2(float y, float x) {
    const double dy = y, dx = x;
    if (!(std::fabs(dy) < kInf && std::fabs(dx) < kInf) || dy == 0.0 || dx == 0.0)
        return float(stableAtan2(dy, dx));
    return float(roughAtan2(dy, dx));
}

float stableAcos(float x) {
    const double d = x;
    if (!(std::fabs(d) < 1.0) || d == 0.0)
        return float(stableAcos(d));
    return float(roughAtan2(std::sqrt((1.0 - d) * (1.0 + d)), d));
}

float stableAsin(float x) {
    const double d = x;
    if (!(std::fabs(d) < 1.0) || d == 0.0)
        return float(stableAsin(d));
    return float(roughAtan2(d, std::sqrt((1.0 - d) * (1.0 + d))));
}

} // namespace lustrane
