# A cross build runs DPF's LV2 turtle generator, which loads the module it
# describes, under the emulator: the generator is built for the target and
# called through a wrapper, which DPF takes for its own generator (it makes
# none where one exists already).
add_executable(corvalen_lv2_ttl_generator ${DPF_ROOT}/utils/lv2-ttl-generator/lv2_ttl_generator.c)
target_link_libraries(corvalen_lv2_ttl_generator PRIVATE dl)
corvalen_emulated(corvalen_lv2_ttl_generator ${PROJECT_BINARY_DIR}/lv2_ttl_generator)
add_executable(lv2_ttl_generator IMPORTED GLOBAL)
set_target_properties(lv2_ttl_generator PROPERTIES IMPORTED_LOCATION ${PROJECT_BINARY_DIR}/lv2_ttl_generator)
add_dependencies(lv2_ttl_generator corvalen_lv2_ttl_generator)
