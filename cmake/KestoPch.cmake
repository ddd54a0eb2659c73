# Precompiled headers: the standard-library and Qt headers that most of our
# sources include are parsed once per family of libraries instead of once per
# source file. Only system headers go in: a precompiled header of our own
# headers would rebuild a whole library whenever one of them changes.
#
# Each family is one small object library that builds the header; the
# libraries and test programs reuse it (REUSE_FROM). It is built with Qt
# Core's defines only, not those of the other modules (QT_WIDGETS_LIB...):
# the compilers accept a precompiled header when the user defines more macros
# than it was made with, never fewer or others, and none of these headers
# looks at the module macros.
#
# Chosen in the top CMakeLists.txt (KESTO_PCH): with a cold build and no
# cache. With clang (the test build's compiler) a header is about 35 MB and
# is read lazily; one editor source takes about a third less CPU time with it.
# GCC's are about 200 MB and read whole into every compiler process: with
# eight compilers at once the reading cost more than the parsing it saves.

set(_kesto_pch_std <algorithm> <array> <climits> <cmath> <cstdint> <cstring> <functional> <map>
    <memory> <optional> <string> <utility> <vector>)
set(_kesto_pch_core <QByteArray> <QString> <QStringList> <QHash> <QList> <QBuffer> <QFile>
    <QFileInfo> <QDir> <QPointer>)
set(_kesto_pch_gui <QColor> <QFont> <QGuiApplication> <QImage> <QPainter> <QRect>)
set(_kesto_pch_widgets <QApplication> <QCheckBox> <QComboBox> <QDialog> <QHBoxLayout> <QLabel>
    <QLineEdit> <QMenu> <QPushButton> <QVBoxLayout> <QWidget>)

# kesto_pch_family(<name> HEADERS <headers...> QT <modules...> [LINK <targets...>]
#                  USERS <targets...>)
function(kesto_pch_family name)
  cmake_parse_arguments(ARG "" "" "HEADERS;QT;LINK;USERS" ${ARGN})
  set(_users)
  foreach(t ${ARG_USERS})
    if(TARGET ${t})
      list(APPEND _users ${t})
    endif()
  endforeach()
  if(NOT _users)
    return()
  endif()
  set(_anchor kesto_pch_${name})
  set(_stub "${CMAKE_BINARY_DIR}/kesto_pch/${name}.cpp")
  file(CONFIGURE OUTPUT "${_stub}" CONTENT "// Builds the ${name} precompiled header.\n")
  add_library(${_anchor} OBJECT "${_stub}")
  # Position-independent like every user (Qt asks for it).
  set_target_properties(${_anchor} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  # Qt Core as every user has it (QT_NO_DEBUG outside Debug builds decides
  # what Q_ASSERT is); the other modules' headers only, without their defines.
  target_link_libraries(${_anchor} PRIVATE Qt6::Core)
  foreach(m ${ARG_QT})
    target_include_directories(${_anchor} SYSTEM PRIVATE
      $<TARGET_PROPERTY:Qt6::${m},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  if(ARG_LINK)
    target_link_libraries(${_anchor} PRIVATE ${ARG_LINK})
  endif()
  target_precompile_headers(${_anchor} PRIVATE ${ARG_HEADERS})
  foreach(t ${_users})
    target_precompile_headers(${t} REUSE_FROM ${_anchor})
  endforeach()
endfunction()

if(KESTO_USE_PCH AND NOT CMAKE_DISABLE_PRECOMPILE_HEADERS)
  kesto_pch_family(core HEADERS ${_kesto_pch_std} ${_kesto_pch_core} QT Core
    USERS kesto_platform verbora_xml kesto_ftp)
  kesto_pch_family(gui HEADERS ${_kesto_pch_std} ${_kesto_pch_core} ${_kesto_pch_gui}
    QT Core Gui
    USERS kesto_graphics verbora_model verbora_document verbora_formats)
  kesto_pch_family(widgets
    HEADERS ${_kesto_pch_std} ${_kesto_pch_core} ${_kesto_pch_gui} ${_kesto_pch_widgets}
    QT Core Gui Widgets
    USERS kesto_widgets kesto_print kesto_spell verbora_layout verbora_editor verbora_merge
          verbora_accessories kesto_shell kesto_school)
  # Every test program: the widgets family and GoogleTest (its define
  # GTEST_HAS_PTHREAD is one the header reads, so the family gets it too).
  # A test program whose include path lacks a module of the family relies
  # on the built header: it cannot fall back to parsing the header's text.
  if(TARGET GTest::gtest)
    get_property(_tests DIRECTORY "${PROJECT_SOURCE_DIR}/tests" PROPERTY BUILDSYSTEM_TARGETS)
    list(FILTER _tests INCLUDE REGEX "_test$")
    kesto_pch_family(tests
      HEADERS ${_kesto_pch_std} ${_kesto_pch_core} ${_kesto_pch_gui} ${_kesto_pch_widgets}
              <gtest/gtest.h>
      QT Core Gui Widgets LINK GTest::gtest
      USERS ${_tests})
  endif()
endif()
