# cmake -DBUNDLE=... -DNAME=... -DURI=... -DVERSION=MINOR.MICRO -DPROJECT=...
#       -DVENDOR=... -DLICENSE=... -P Lv2Description.cmake
# Edits the description DPF 1.6 generates into the bundle, as LV2 hosts and
# lv2_validate read it. Run after each build, when DPF has written it anew;
# every edit must find the text it changes (Adaptations.cmake checks at
# configure time that DPF's generator writes it), or the build stops.
#
# - No feature required. DPF requires the host's options, URID map and
#   worker, which this plug-in does without (Lv2Entry.cpp stands in for
#   them): lv2file 0.95 offers no worker, and crashes on a plug-in that names
#   one at all, so options and the URID map become optional and the worker is
#   not listed. Goes with Lv2Entry.cpp.
# - The kxstudio program interfaces typed lv2:ExtensionData. DPF names them
#   as extension data, but their vocabulary is not installed with LV2, so
#   lv2_validate cannot tell what they are. Goes once DPF's generator types
#   them, or the vocabulary ships with the LV2 specifications.
# - The version in manifest.ttl, where lilv reads it to choose the newest of
#   several installed bundles; DPF writes it in the plug-in's own file, from
#   the project's version, whose odd minor marks a development build in LV2.
#   The bundle has its own (CORVALEN_LV2_VERSION). Goes once DPF writes the
#   manifest's version from a version of our choosing.
# - lv2:project and its doap:Project, which DPF does not write.
# - The bypass port lv2:connectionOptional: a port added to a released plug-in
#   must be, so that hosts holding sessions of the version before can run it
#   unconnected. Goes never, for this port; DPF has no hint for it. The same
#   for the mix controls' ports and the dense voice's, added after it.
# - Bass decay's unit as LV2's plain coefficient: DPF knows no unit for a
#   factor and describes one of its own. Goes once DPF maps "×" to unit:coef.
cmake_policy(VERSION 3.20)

string(REGEX MATCH "^[0-9]+\\.[0-9]+$" version_ok "${VERSION}")
if(NOT version_ok)
  message(FATAL_ERROR "VERSION must be MINOR.MICRO, not '${VERSION}'")
endif()
string(REPLACE "." ";" version "${VERSION}")
list(GET version 0 minor)
list(GET version 1 micro)

# Replaces REGEX in the text held by TEXT; stops when it matches nothing.
function(edit text regex replacement)
  string(REGEX REPLACE "${regex}" "${replacement}" edited "${${text}}")
  if(edited STREQUAL "${${text}}")
    message(FATAL_ERROR "${BUNDLE}: '${regex}' is not where DPF puts it; nothing changed")
  endif()
  set(${text} "${edited}" PARENT_SCOPE)
endfunction()

set(project_uri "${URI}#project")

set(dsp_file ${BUNDLE}/${NAME}_dsp.ttl)
file(READ ${dsp_file} dsp)
edit(dsp "    lv2:requiredFeature [^;]*;\n\n" "")
edit(dsp "    lv2:optionalFeature "
  "    lv2:optionalFeature opts:options ,\n                        <http://lv2plug.in/ns/ext/urid#map> ,\n                        ")
if(dsp MATCHES "requiredFeature|worker#schedule")
  message(FATAL_ERROR "${dsp_file}: a feature is still required or the worker named")
endif()
edit(dsp "    lv2:microVersion [0-9]+ ;\n    lv2:minorVersion [0-9]+ \\.\n" "    lv2:project <${project_uri}> .\n")
edit(dsp "        lv2:designation lv2:enabled ;\n"
  "        lv2:designation lv2:enabled ;\n        lv2:portProperty lv2:connectionOptional ;\n")
foreach(symbol predelay width low_cut high_cut balanced_input dense modulation bass_decay)
  edit(dsp "        lv2:symbol \"${symbol}\" ;\n"
    "        lv2:symbol \"${symbol}\" ;\n        lv2:portProperty lv2:connectionOptional ;\n")
endforeach()
edit(dsp "(lv2:symbol \"bass_decay\" ;\n[^[]*)unit:unit \\[[^]]*\\] ;\n" "\\1unit:unit unit:coef ;\n")
string(APPEND dsp "
<http://kxstudio.sf.net/ns/lv2ext/programs#Interface>
    a lv2:ExtensionData .

<${project_uri}>
    a doap:Project ;
    doap:name \"${PROJECT}\" ;
    doap:license <${LICENSE}> ;
    doap:maintainer [
        foaf:name \"${VENDOR}\" ;
    ] .
")
file(WRITE ${dsp_file} "${dsp}")

set(ui_file ${BUNDLE}/${NAME}_ui.ttl)
if(EXISTS ${ui_file})
  file(READ ${ui_file} ui)
  if(NOT ui MATCHES "programs#UIInterface>")
    message(FATAL_ERROR "${ui_file}: the UI names no program interface; nothing to type")
  endif()
  string(APPEND ui "
<http://kxstudio.sf.net/ns/lv2ext/programs#UIInterface>
    a lv2:ExtensionData .
")
  file(WRITE ${ui_file} "${ui}")
endif()

set(manifest_file ${BUNDLE}/manifest.ttl)
file(READ ${manifest_file} manifest)
edit(manifest "    rdfs:seeAlso <${NAME}_dsp.ttl> \\.\n"
  "    rdfs:seeAlso <${NAME}_dsp.ttl> ;\n    lv2:minorVersion ${minor} ;\n    lv2:microVersion ${micro} .\n")
file(WRITE ${manifest_file} "${manifest}")
