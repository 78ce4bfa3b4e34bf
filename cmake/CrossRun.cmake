# corvalen_emulated(TARGET PATH): writes at PATH a script that runs TARGET
# through CMAKE_CROSSCOMPILING_EMULATOR with the arguments it is given, so
# that whatever starts a program by its path (DPF's turtle generator step,
# the renderer's tests) can start one of a cross build.
function(corvalen_emulated target path)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
  file(GENERATE OUTPUT ${path}
    CONTENT "#!/bin/sh\nexec ${emulator} $<TARGET_FILE:${target}> \"$@\"\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endfunction()
