# The Windows build's tests, run under Wine (CMAKE_CROSSCOMPILING_EMULATOR, scripts/wine-lancer.sh)
# as on Linux. The Windows client library has no embedded engine: the suites that need a
# database reach every file through the Linux Firebird server of the tests (MSP_FBVIA), the
# files they make under Wine's Z: drive handed to it by their Linux path. The suites that need
# what only Linux has, and those not run under Wine yet, are defined (so that the folders' own
# lines about them still hold) but neither built nor run, and listed with their reason in
# suites-linux.txt, which the test command prints.
#
# MSP_TESTDB_LINUX: the club test database that the Linux build's fixture made;
# MSP_FBSERVER_WINE: the server (host/port) that the test command started for these runs.
set(MSP_TESTDB_LINUX ${PROJECT_SOURCE_DIR}/build/testdb/club-test.fdb CACHE FILEPATH "The Linux build's club test database")
set(MSP_FBSERVER_WINE 127.0.0.1/3050 CACHE STRING "The Firebird server of the Windows runs, host/port")
# MSP_FBCLIENT_MINGW: the folder of the Windows client library (fbclient.dll, firebird.msg),
# copied beside the program and beside every test program that needs a database (Windows
# looks for a library beside the program first).
set(MSP_FBCLIENT_MINGW /opt/fbclient-mingw CACHE PATH "The folder of fbclient.dll and firebird.msg for Windows")
function(msp_client_firebird_a_cote dossier)
  foreach(f fbclient.dll firebird.msg)
    if(EXISTS ${MSP_FBCLIENT_MINGW}/${f})
      configure_file(${MSP_FBCLIENT_MINGW}/${f} ${dossier}/${f} COPYONLY)
    endif()
  endforeach()
endfunction()
msp_client_firebird_a_cote(${CMAKE_BINARY_DIR})

set(msp_linux_seulement
  "firebird_client|POSIX signal handlers of the client layer"
  "db_script_isql|compares with isql-fb, which Windows has not"
  "db_sauvegarde|file size limits (setrlimit, SIGXFSZ) and gbak, which Windows has not"
  "db_sauvegarde_serveur|file size limits (setrlimit, SIGXFSZ) and gbak, which Windows has not"
  "batch_postes|isql-fb holds the rows, and SIGINT"
  "batch_postes_serveur|isql-fb holds the rows, and SIGINT"
  "batch_pannes|private Firebird servers started and killed with POSIX calls"
  "batch_interruption|private Firebird servers killed with POSIX calls, and POSIX signals"
  "overlap_controleur|private Firebird servers killed with POSIX calls"
  "commandes_retour|the embedded engine shared between processes, isql-fb, SIGKILL and SIGSTOP"
  "commandes_entrees|POSIX signals, FIFOs, /dev devices and sockets"
  "commandes_serveur_isole|a private Firebird server in a mount namespace of its own (unshare), which Windows has not"
  # Built for Windows but not run there: what they show under Wine is still to be understood.
  "app_operateur|not run under Wine: after a box closed by a Return key sent to its window (QTest::keyClick), the box's loop returns, then at random Qt's Windows event dispatcher under Wine sends no posted event any more (its timer for them keeps firing, WM_TIMER 0xfffffffe, and sends nothing), until the case's 20 s guard ends the loop; a Qt program without any code of the project does the same, and a box closed by done() never does"
  "rapport_commande|not run under Wine: it reads the PDF with pdftotext, which a Windows program cannot start there (QProcess is told that it failed); the Windows build's report is read back on Linux by the program's end-to-end check (scripts/test-wine-programme.sh)")
set_property(GLOBAL PROPERTY msp_suites_linux "")

# The offscreen platform reads its fonts from one folder: Carlito (Calibri's stand-in) and
# Wine's Tahoma, as the window finds them on Linux (a Windows workstation has both families).
set(msp_polices ${CMAKE_BINARY_DIR}/polices)
file(MAKE_DIRECTORY ${msp_polices} ${MSP_TEST_WORK}/wine-maison ${MSP_TEST_WORK}/wine-temp)
file(GLOB msp_fichiers_polices /usr/share/fonts/truetype/crosextra/Carlito-*.ttf /usr/share/wine/fonts/tahoma*.ttf)
foreach(f ${msp_fichiers_polices})
  get_filename_component(n ${f} NAME)
  file(CREATE_LINK ${f} ${msp_polices}/${n} SYMBOLIC)
endforeach()

macro(msp_add_test_windows)
  set(raison "")
  foreach(l ${msp_linux_seulement})
    if(l MATCHES "^${T_NAME}\\|(.*)$")
      set(raison "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(raison)
    add_executable(${T_NAME} EXCLUDE_FROM_ALL ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} test_common Qt6::Test)
    set_property(GLOBAL APPEND PROPERTY msp_suites_linux "${T_NAME}: ${raison}")
  else()
    add_executable(${T_NAME} ${T_SOURCES} ${MSP_RESSOURCE_VERSION})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} test_common Qt6::Test)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    # Under Wine Windows paths: the drive Z: is the Linux root, so "/x" names "Z:\x". Wine puts
    # what goes to the recycle bin in the XDG one of the Linux HOME: the tests' own.
    # Under Wine every statement crosses the loopback server: the suite of many small
    # statements takes several times its Linux time (128 s, December 2026, 2 shared cores).
    if(T_NAME STREQUAL "journal_lignes")
      set(T_TIMEOUT 400)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES
      TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QPA_FONTDIR=${msp_polices};HOME=${MSP_TEST_WORK}/wine-maison;MSP_SOURCE_DIR=${PROJECT_SOURCE_DIR};MSP_BINARY_DIR=${CMAKE_BINARY_DIR};MSP_TEST_WORK=${MSP_TEST_WORK}"
      LABELS "wine;${T_LABELS}")
    # Qt's French texts beside the program, where the Windows zip puts them (translations/).
    if(T_NAME MATCHES "^app_" AND EXISTS /usr/share/qt6/translations/qtbase_fr.qm)
      file(COPY /usr/share/qt6/translations/qtbase_fr.qm DESTINATION ${CMAKE_CURRENT_BINARY_DIR}/translations)
    endif()
    # Their temporary folders on Z: (Wine's own TEMP is inside the prefix, which the server
    # cannot name), every file through the server.
    if(T_DATABASE OR T_SERVER)
      msp_client_firebird_a_cote(${CMAKE_CURRENT_BINARY_DIR})
      set_property(TEST ${T_NAME} APPEND PROPERTY ENVIRONMENT
        "MSP_TEMP_WINE=${MSP_TEST_WORK}/wine-temp;MSP_TESTDB=${MSP_TESTDB_LINUX};MSP_FBSERVER=${MSP_FBSERVER_WINE};MSP_FBVIA=${MSP_FBSERVER_WINE}:")
    endif()
    # No variable redirects Windows' roaming folder: the suites that read the configuration
    # share the Wine prefix's one, one at a time.
    if(T_NAME MATCHES "^(systeme|config|commandes|app)_")
      set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK profil_windows)
    endif()
  endif()
endmacro()

add_subdirectory(systeme)
add_subdirectory(firebird)
add_subdirectory(config)
add_subdirectory(db)
add_subdirectory(journal)
add_subdirectory(apercu)
add_subdirectory(batch)
add_subdirectory(overlap)
add_subdirectory(commandes)
add_subdirectory(rapport)
add_subdirectory(app)

get_property(msp_suites GLOBAL PROPERTY msp_suites_linux)
list(JOIN msp_suites "\n" msp_suites)
file(WRITE ${CMAKE_BINARY_DIR}/suites-linux.txt "${msp_suites}\n")
