# cmake -DSOURCE=<resources> -DTARGET=<share>/Vantroke/Lustrane 7 -P CopyFactoryData.cmake
# Copies the factory presets and reflection maps (images and descriptions) as install() lays them out.
file(GLOB presets "${SOURCE}/Presets/*.f1s")
file(GLOB maps "${SOURCE}/ReflectionMaps/*.jpg" "${SOURCE}/ReflectionMaps/*.f1s")
if(presets)
  file(COPY ${presets} DESTINATION "${TARGET}/Lustrane")
endif()
if(maps)
  file(COPY ${maps} DESTINATION "${TARGET}/ReflectionMaps")
endif()
