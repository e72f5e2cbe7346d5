# The program on the desktop: the media controls on a private D-Bus, the
# desktop entry, the AppStream metadata, the installed layout, the package.
zelmiran_add_test(test_mpris SOURCES test_mpris.cpp LABELS desktop TIMEOUT 60)
# The same on the real player against the local server, driven by playerctl.
zelmiran_add_test(test_mpris_live SOURCES test_mpris_live.cpp LABELS desktop live TIMEOUT 300)
# Runs alone among the tests that play through real libVLC engines (the
# RESOURCE_LOCK of tests/player.cmake says why).
if(TEST test_mpris_live)
  set_tests_properties(test_mpris_live PROPERTIES RESOURCE_LOCK player_heavy)
endif()

# Not under ZELMIRAN_TSAN, which makes only the engine's tests.
if(NOT ZELMIRAN_TSAN)
  set(packaging_check ${CMAKE_CURRENT_SOURCE_DIR}/packaging_check.sh)
  add_test(NAME desktop_entry
    COMMAND bash ${packaging_check} desktop-entry ${PROJECT_SOURCE_DIR}/packaging/org.zelmiran.Zelmiran.desktop)
  add_test(NAME appstream_metainfo
    COMMAND bash ${packaging_check} metainfo ${PROJECT_BINARY_DIR}/packaging/org.zelmiran.Zelmiran.metainfo.xml)
  add_test(NAME install_layout
    COMMAND bash ${packaging_check} install ${PROJECT_BINARY_DIR})
  add_test(NAME deb_package
    COMMAND bash ${packaging_check} deb ${PROJECT_BINARY_DIR})
  set_tests_properties(desktop_entry appstream_metainfo install_layout deb_package
    PROPERTIES LABELS "desktop;packaging" TIMEOUT 120)
endif()
