# Sources that LUSTRANE_UNITY compiles on their own: a file-wide pragma, or a
# file-local name (a helper in an anonymous namespace, a constant, a test's
# alias) that a neighbour in its batch also defines. A folder (ending in /)
# whose files all define the same local names is left out as a whole.
set(LUSTRANE_UNITY_SKIP
  # #pragma GCC target for the rest of the file
  renderkit/smoothing/SmearLanesAvx2.cpp
  renderkit/smoothing/SmearLanesAvx512.cpp
  app/codecs/TiffCodec.cpp
  effects/animalfur/patterns/AnimalFurLeopardPattern.cpp
  effects/animalfur/AnimalFurSettings.cpp
  effects/animalfur/StrandPainter.cpp
  effects/ripples/RipplesFilter.cpp
  effects/star/StarFilter.cpp
  effects/star/StarShape.cpp
  effects/texturenoise/TextureNoiseFilter.cpp
  effects/waterdrops/WaterDropsRenderStageTask.cpp
  effects/weave/WeaveRibbonTextures.cpp
  effects/weave/WeaveSettings.cpp
  effects/wood/WoodPattern.cpp
  image/edges/EdgeProfiles.cpp
  image/edges/EdgeProfilesBlurred.cpp
  image/MaskComponents.cpp
  link/RemoteHostAdapter.cpp
  platform/NamedMutex.cpp
  renderkit/fields/SumCompaction.cpp
  ui/inpreview/MotionTrailInPreviewControl.cpp
  ui/inpreview/ShadowInPreviewControl.cpp
  ui/inpreview/StarInPreviewControl.cpp
  ui/prefs/LegacyPresetImport.cpp
  ui/prefs/PreferencesQuestions.cpp
  ui/prefs/UserFolderCopy.cpp
  ui/presets/PresetQuestions.cpp
  ui/preview/ThumbnailWidget.cpp
  ui/reflectionmaps/ReflectionMapOperations.cpp
  ui/window/ControlRegistry.cpp
)
