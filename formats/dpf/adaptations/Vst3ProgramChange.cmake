# DPF 1.6's VST3 wrapper, built from a copy with two changes: choosing a
# program no longer calls back into the host from inside the host's own call,
# and a state is checked whole before any of it is applied (Vst3State.h).
#
# When a host sets the program parameter, DPF loads the program and then, in
# the same call, asks the host to reread every parameter (restartComponent).
# Ardour 7.3 sets that parameter holding the lock that its restartComponent
# waits for, so choosing a program hangs Ardour for good. In the copy, the
# program's values reach the host as the processor's own parameter changes
# at the next block instead, the path VST3 gives a plug-in for changes the
# host did not make, which every host reads without a callback.
#
# The copy is made at configure time from the DPF installed; if DPF's code is
# not what the change expects, configuring stops rather than build the hang.
# It can go once DPF's wrapper no longer calls restartComponent from inside
# setParamNormalized, or once no supported Ardour holds its lock there.
set(corvalen_vst3_before [=[
            case kVst3InternalParameterProgram:
                flags = V3_RESTART_PARAM_VALUES_CHANGED;
                fCurrentProgram = fCachedParameterValues[rindex];
                fPlugin.loadProgram(fCurrentProgram);

                for (uint32_t i=0; i<fParameterCount; ++i)
                {
                    if (fPlugin.isParameterOutputOrTrigger(i))
                        continue;
                    fCachedParameterValues[kVst3InternalParameterBaseCount + i] = fPlugin.getParameterValue(i);
                }
]=])
set(corvalen_vst3_after [=[
            case kVst3InternalParameterProgram:
                // No restartComponent here, inside the host's call: the
                // values go to the host from the next process call.
                fCurrentProgram = fCachedParameterValues[rindex];
                fPlugin.loadProgram(fCurrentProgram);

                for (uint32_t i=0; i<fParameterCount; ++i)
                {
                    if (fPlugin.isParameterOutputOrTrigger(i))
                        continue;
                    fCachedParameterValues[kVst3InternalParameterBaseCount + i] = fPlugin.getParameterValue(i);
                    fParameterValuesChangedDuringProcessing[kVst3InternalParameterBaseCount + i] = true;
                }
]=])
# The second change: a state is read whole and checked (Vst3State.h)
# before DPF's reader, which applies each item as it reads it, sees it.
set(corvalen_vst3_state_before [=[
    v3_result setState(v3_bstream** const stream)
    {
]=])
set(corvalen_vst3_state_after [=[
    v3_result setState(v3_bstream** const stream)
    {
        corvalen::dpf::Vst3CheckedState checked;
        if (!checked.Take(stream))
            return V3_INVALID_ARG;
        return setCheckedState(checked.Stream());
    }

    v3_result setCheckedState(v3_bstream** const stream)
    {
]=])
corvalen_dpf_expect(distrho/src/DistrhoPluginVST3.cpp "the VST3 program change" "${corvalen_vst3_before}")
corvalen_dpf_expect(distrho/src/DistrhoPluginVST3.cpp "the VST3 state reader" "${corvalen_vst3_state_before}")

function(corvalen_vst3_program_change TARGET)
  set(original ${DPF_ROOT}/distrho/src/DistrhoPluginVST3.cpp)
  set(copy ${CMAKE_BINARY_DIR}/dpf-vst3/DpfVst3.cpp)
  file(READ ${original} source)
  string(REPLACE "${corvalen_vst3_before}" "${corvalen_vst3_after}" patched "${source}")
  string(REPLACE "${corvalen_vst3_state_before}" "${corvalen_vst3_state_after}" patched "${patched}")
  file(CONFIGURE OUTPUT ${copy} CONTENT "${patched}" @ONLY NEWLINE_STYLE UNIX)

  get_target_property(sources ${TARGET} SOURCES)
  list(FILTER sources EXCLUDE REGEX "DistrhoPluginMain\\.cpp$")
  list(APPEND sources ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Vst3Main.cpp)
  set_target_properties(${TARGET} PROPERTIES SOURCES "${sources}")
  # The copy's own includes ("DistrhoPluginInternal.hpp", "../extra/...")
  # resolve in DPF's folder, as they do for the original.
  target_include_directories(${TARGET} PRIVATE ${CMAKE_BINARY_DIR}/dpf-vst3 ${DPF_ROOT}/distrho ${DPF_ROOT}/distrho/src)
endfunction()
