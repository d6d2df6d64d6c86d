# The controls: menus, box, string view, button, text control, text view, alert.
target_sources(platform_interface PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/MenuItem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Menu.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MenuBar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Box.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StringView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Button.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TextEditor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TextControl.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TextLayout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TextView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Alert.cpp)
