#pragma once

#include "effects/corona/CoronaPasses.h"
#include "effects/corona/CoronaRenderStageTask.h"
#include "effects/corona/CoronaSettings.h"
#include "effects/frame/EffectRenderPipeline.h"
#include "effects/frame/EffectRenderStage.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/frame/SharedDataSetupStage.h"
#include "effects/frame/TileField.h"

#include <memory>

namespace lustrane {

// What the whole render shares (the colour table, noise, selection and, radiating from the
// selection, every part's field), built once with the pool to itself before the first tile.
template <class T> using CoronaSharedSetupStage = SharedDataSetupStage<T, CoronaShared<T>>;

// Radiating from the centre, the field under the tile, made before its parts are laid over.
template <class T>
using CoronaSetupStage =
    SettingsSetupRenderStage<T, TileFieldSetupTask<T, CoronaCentreField>, CoronaSettings>;

template <class T> using CoronaRenderStage = SettingsRenderStage<T, CoronaRenderStageTask<T>, CoronaSettings>;

template <class T>
using CoronaStagedPipeline =
    StagedRenderPipeline<T, CoronaSharedSetupStage, CoronaSetupStage, CoronaRenderStage>;

template <class T> class CoronaRenderPipeline : public CoronaStagedPipeline<T> {
public:
    // One tile for the whole picture whatever the memory: the tiles' fields meet where a 16-bit render
    // with tiles of 512 (a machine with little memory) differed from one tile in hundreds of pixels.
    explicit CoronaRenderPipeline(Filter* filter)
        : CoronaStagedPipeline<T>(filter, TileMemory{200, 0.3f, kWholePictureTile}) {}
    CoronaRenderPipeline(Filter* filter, const TileMemory& memory)
        : CoronaStagedPipeline<T>(filter, memory) {}
};

} // namespace lustrane
