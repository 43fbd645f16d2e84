#include "effects/animalfur/AnimalFurRenderPipeline.h"

#include "image/PixelOperations.h"
#include "renderkit/shading/PixelHelpers.h"

namespace lustrane {

template <class T> void AnimalFurRenderPipeline<T>::buildStages(const ParameterMap&) {
    this->m_stages.clear();
    // The process-wide tables the tasks read (the over table, the inks of black) are filled
    // here, on the calling thread, so no task ever fills one.
    compositeOverRow(0);
    Pixel<T> ink(PixelFormat::make(PixelFormat::kModeCMYK, 4, false));
    scaleIntensity(ink, 0.5);
    this->m_stages.push_back(std::make_shared<AnimalFurRootStage<T>>(this));
    this->m_stages.push_back(std::make_shared<AnimalFurRenderStage<T>>(this));
}

template class AnimalFurRenderPipeline<uchar>;
template class AnimalFurRenderPipeline<ushort>;

} // namespace lustrane
