#include "render/ParameterScaleFactor.h"

#include "filter/FourCC.h"

#include <map>

namespace lustrane {

namespace {
// Built before main runs and read-only afterwards, so lookups from render
// threads need no lock.
const std::map<std::int32_t, float> g_scaleFactors = {
    {fourCC("FUhl"), 0.1f},  {fourCC("FUps"), 0.3f},  {fourCC("FUws"), 0.3f},   {fourCC("BLbl"), 0.01f},
    {fourCC("BLds"), 0.05f}, {fourCC("EXdk"), 1.0f},  {fourCC("Wdth"), 0.1f},   {fourCC("Spcn"), 0.1f},
    {fourCC("BKys"), 0.1f},  {fourCC("BKox"), 0.2f},  {fourCC("BKoy"), 0.2f},   {fourCC("BMsm"), 0.1f},
    {fourCC("BMbs"), 0.3f},  {fourCC("CHrb"), 0.05f}, {fourCC("COgr"), 0.5f},   {fourCC("COls"), 0.02f},
    {fourCC("COho"), 0.4f},  {fourCC("COvo"), 0.4f},  {fourCC("MEds"), 0.2f},   {fourCC("MErb"), 0.05f},
    {fourCC("DRdl"), 0.4f},  {fourCC("DRdw"), 0.1f},  {fourCC("DRml"), 0.3f},   {fourCC("DRmw"), 0.15f},
    {fourCC("ELas"), 0.3f},  {fourCC("ELal"), 0.8f},  {fourCC("EXsm"), 0.003f}, {fourCC("FIsl"), 0.7f},
    {fourCC("GSsf"), 0.1f},  {fourCC("GLgr"), 0.4f},  {fourCC("ICil"), 0.8f},   {fourCC("ICiw"), 0.1f},
    {fourCC("ICri"), 0.3f},  {fourCC("LIip"), 1.0f},  {fourCC("MAfs"), 0.15f},  {fourCC("MTds"), 1.0f},
    {fourCC("PSob"), 0.1f},  {fourCC("PSpb"), 0.1f},  {fourCC("SHpa"), 1.0f},   {fourCC("SHpb"), 1.0f},
    {fourCC("SHpc"), 1.0f},  {fourCC("SHpd"), 1.0f},  {fourCC("SHpe"), 1.0f},   {fourCC("SHpf"), 1.0f},
    {fourCC("SHpg"), 1.0f},  {fourCC("SHph"), 1.0f},  {fourCC("Sppa"), 1.0f},   {fourCC("Sppb"), 1.0f},
    {fourCC("Sppc"), 1.0f},  {fourCC("Sppd"), 1.0f},  {fourCC("Sppe"), 1.0f},   {fourCC("Sppf"), 1.0f},
    {fourCC("Sppg"), 1.0f},  {fourCC("Spph"), 1.0f},  {fourCC("RScs"), 0.05f},  {fourCC("RIfs"), 0.07f},
    {fourCC("RIrb"), 0.05f}, {fourCC("RUss"), 0.2f},  {fourCC("RUsl"), 0.2f},   {fourCC("SMsl"), 0.8f},
    {fourCC("SMps"), 0.05f}, {fourCC("SMpu"), 0.05f}, {fourCC("SDsh"), 0.1f},   {fourCC("SQbr"), 0.05f},
    {fourCC("SQsl"), 0.2f},  {fourCC("STds"), 1.0f},  {fourCC("STrk"), 1.0f},   {fourCC("SWsi"), 0.1f},
    {fourCC("SWws"), 0.2f},  {fourCC("SWsl"), 0.05f}, {fourCC("TNlw"), 0.1f},   {fourCC("TNlh"), 0.1f},
    {fourCC("WDsi"), 0.2f},  {fourCC("WErw"), 0.05f}, {fourCC("WEtl"), 0.04f},  {fourCC("WOrt"), 0.05f},
    {fourCC("WOks"), 0.1f},  {fourCC("WObl"), 0.4f},  {fourCC("WObw"), 0.2f},
};
} // namespace

float parameterScaleFactor(std::int32_t key) {
    const auto it = g_scaleFactors.find(key);
    return it == g_scaleFactors.end() ? 1.0f : it->second;
}

int parameterScaleFactorCount() {
    return static_cast<int>(g_scaleFactors.size());
}

} // namespace lustrane
