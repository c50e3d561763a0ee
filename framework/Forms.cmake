# The framework's forms and controls: base forms, error dialog, inconsistency list, search
# dialogs, numeric edit, grid export. Included by framework/CMakeLists.txt.
set(VK_FRAMEWORK_FORMS_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/C_ExportacaoGrid.cpp
    ${CMAKE_CURRENT_LIST_DIR}/C_Filter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/C_Form5.cpp
    ${CMAKE_CURRENT_LIST_DIR}/C_Global_Form5.cpp
    ${CMAKE_CURRENT_LIST_DIR}/C_PesquisaComum.cpp
    ${CMAKE_CURRENT_LIST_DIR}/C_PesquisaGlobal.cpp
    ${CMAKE_CURRENT_LIST_DIR}/C_PesquisaGlobal2.cpp
    ${CMAKE_CURRENT_LIST_DIR}/C_PesquisaGlobal5.cpp
    ${CMAKE_CURRENT_LIST_DIR}/C_PesquisaGlobal5Report.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GridStyles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NumEdit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/U_Erro.cpp
    ${CMAKE_CURRENT_LIST_DIR}/U_ProcessarContabilizacaoInconsistencia.cpp)
