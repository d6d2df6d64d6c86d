# ruxel_layer_headers(<target> <folder under src/>)
#
# Headers are included rooted at their layer ("render/Painter.h"), yet a target
# sees only its own layer's folder: its include directory holds a single link,
# <build>/layers/<target>/<layer> -> src/<folder>. The layers beneath come with
# what the target links, so an include of a layer above fails the build instead
# of quietly working.
function(ruxel_layer_headers target folder)
  get_filename_component(layer ${folder} NAME)
  set(root ${PROJECT_BINARY_DIR}/layers/${target})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${layer} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
