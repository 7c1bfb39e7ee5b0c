# The interactive audio device and its mixer (SDL2).
add_library(plat_sdl_audio STATIC
  ${CMAKE_CURRENT_LIST_DIR}/audio_mixer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl_audio_device.cpp)
pkg_check_modules(pc_sdl2_audio REQUIRED IMPORTED_TARGET sdl2)
target_link_libraries(plat_sdl_audio PUBLIC tavrel_flags plat PkgConfig::pc_sdl2_audio)
