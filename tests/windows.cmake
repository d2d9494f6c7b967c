# The Windows build's tests: every suite that needs neither the club database nor the server,
# run under Wine (CMAKE_CROSSCOMPILING_EMULATOR, scripts/wine-lancer.sh) as on Linux. Wine has
# no Firebird client library: the others are defined (so that the folders' own lines about them
# still hold) but neither built nor run, and listed in suites-linux.txt, which the test command
# prints.

# Needs the embedded engine although it brings its own database.
set(msp_windows_client_requis db_fb_client)
set_property(GLOBAL PROPERTY msp_suites_linux "")

# The offscreen platform reads its fonts from one folder: Carlito (Calibri's stand-in) and
# Wine's Tahoma, as the window finds them on Linux (a Windows workstation has both families).
set(msp_polices ${CMAKE_BINARY_DIR}/polices)
file(MAKE_DIRECTORY ${msp_polices} ${MSP_TEST_WORK}/wine-maison)
file(GLOB msp_fichiers_polices /usr/share/fonts/truetype/crosextra/Carlito-*.ttf /usr/share/wine/fonts/tahoma*.ttf)
foreach(f ${msp_fichiers_polices})
  get_filename_component(n ${f} NAME)
  file(CREATE_LINK ${f} ${msp_polices}/${n} SYMBOLIC)
endforeach()

macro(msp_add_test_windows)
  if(T_DATABASE OR T_SERVER OR T_NAME IN_LIST msp_windows_client_requis)
    add_executable(${T_NAME} EXCLUDE_FROM_ALL ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} test_common Qt6::Test)
    set_property(GLOBAL APPEND PROPERTY msp_suites_linux ${T_NAME})
  else()
    add_executable(${T_NAME} ${T_SOURCES} ${MSP_RESSOURCE_VERSION})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} test_common Qt6::Test)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    # Under Wine Windows paths: the drive Z: is the Linux root, so "/x" names "Z:\x". Wine puts
    # what goes to the recycle bin in the XDG one of the Linux HOME: the tests' own.
    set_tests_properties(${T_NAME} PROPERTIES
      TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QPA_FONTDIR=${msp_polices};HOME=${MSP_TEST_WORK}/wine-maison;MSP_SOURCE_DIR=${PROJECT_SOURCE_DIR};MSP_BINARY_DIR=${CMAKE_BINARY_DIR};MSP_TEST_WORK=${MSP_TEST_WORK}"
      LABELS "wine;${T_LABELS}")
    # Qt's French texts beside the program, where the Windows zip puts them (translations/).
    if(T_NAME MATCHES "^app_" AND EXISTS /usr/share/qt6/translations/qtbase_fr.qm)
      file(COPY /usr/share/qt6/translations/qtbase_fr.qm DESTINATION ${CMAKE_CURRENT_BINARY_DIR}/translations)
    endif()
    # No variable redirects Windows' roaming folder: the suites that read the configuration
    # share the Wine prefix's one, one at a time.
    if(T_NAME MATCHES "^(systeme|config|commandes|app)_")
      set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK profil_windows)
    endif()
  endif()
endmacro()

add_subdirectory(systeme)
add_subdirectory(config)
add_subdirectory(db)
add_subdirectory(journal)
add_subdirectory(apercu)
add_subdirectory(batch)
add_subdirectory(overlap)
add_subdirectory(commandes)
add_subdirectory(app)

get_property(msp_suites GLOBAL PROPERTY msp_suites_linux)
list(JOIN msp_suites "\n" msp_suites)
file(WRITE ${CMAKE_BINARY_DIR}/suites-linux.txt "${msp_suites}\n")
