# The icon code needs only the XML tree and the model: its sources are
# compiled in with the sheet as resource, rather than linking the whole
# accessories library (and through it the editor).
kesto_bench(accessories_icons DEPS verbora_xml verbora_model Qt6::Widgets ZLIB::ZLIB)
file(GLOB _icon_bench_sources CONFIGURE_DEPENDS
     "${PROJECT_SOURCE_DIR}/engine/accessories/svg_*.cpp"
     "${PROJECT_SOURCE_DIR}/engine/accessories/image_list.cpp")
target_sources(accessories_icons_bench PRIVATE ${_icon_bench_sources})
target_include_directories(accessories_icons_bench PRIVATE "${PROJECT_SOURCE_DIR}")
qt_add_resources(accessories_icons_bench accessories_icons_bench_sheet PREFIX "/RCDATA"
  BASE "${PROJECT_SOURCE_DIR}/resources/icons" FILES "${PROJECT_SOURCE_DIR}/resources/icons/WPICONSVGCMP")
