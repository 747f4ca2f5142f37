# The previous-access report definitions and their data-set class; included by this folder's
# CMakeLists.txt.
target_sources(cntvar_lib PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/dtb_prevaccess_w_hdr.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dtb_prevaccess_w_hdr_41.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ds_prev_access.cpp)
target_link_libraries(cntvar_lib PUBLIC platform_engine)
