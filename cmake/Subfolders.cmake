# Adds every direct subfolder that has a CMakeLists.txt, so that new test folders join the
# build without editing a shared list.
function(vk_add_subfolders)
    file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(e IN LISTS entries)
        if(IS_DIRECTORY ${e} AND EXISTS ${e}/CMakeLists.txt)
            add_subdirectory(${e})
        endif()
    endforeach()
endfunction()
