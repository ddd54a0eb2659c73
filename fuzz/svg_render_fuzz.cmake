# The renderer needs only the XML tree and the model's readers: its sources
# are compiled in here rather than linking the whole accessories library
# (and through it the editor).
kesto_fuzzer(svg_render DEPS verbora_xml verbora_model Qt6::Gui)
file(GLOB _svg_fuzz_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/engine/accessories/svg_*.cpp")
target_sources(svg_render_fuzz PRIVATE ${_svg_fuzz_sources})
target_include_directories(svg_render_fuzz PRIVATE "${PROJECT_SOURCE_DIR}")
