# Installation and the Debian package. `cmake --install` lays out:
#   <prefix>/lib/zelmiran/zelmiran and start.wav beside it (the program folder)
#   <prefix>/bin/zelmiran, a relative symbolic link to the program file
#   <prefix>/share/applications/org.zelmiran.Zelmiran.desktop
#   <prefix>/share/metainfo/org.zelmiran.Zelmiran.metainfo.xml
#   <prefix>/share/icons/hicolor/<n>x<n>/apps/zelmiran.png, n = 32 48 64 128 256
# and CPack makes a .deb of the same files (`cpack` in the build folder).
include(GNUInstallDirs)

set(ZELMIRAN_APP_ID org.zelmiran.Zelmiran)
# Not CMAKE_INSTALL_LIBDIR: the program folder holds the program, not libraries,
# and is the same on every architecture.
set(ZELMIRAN_PROGRAM_DIR lib/zelmiran)

install(TARGETS zelmiran RUNTIME DESTINATION ${ZELMIRAN_PROGRAM_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/src/assets/start.wav DESTINATION ${ZELMIRAN_PROGRAM_DIR})

# The program looks for start.wav in QCoreApplication::applicationDirPath(),
# which Qt reads from /proc/self/exe with every link resolved: started through
# this link, it still finds the sound beside its real file.
file(RELATIVE_PATH launcher_target
  /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${ZELMIRAN_PROGRAM_DIR}/zelmiran)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/launcher)
file(CREATE_LINK ${launcher_target} ${PROJECT_BINARY_DIR}/launcher/zelmiran SYMBOLIC)
install(FILES ${PROJECT_BINARY_DIR}/launcher/zelmiran DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${PROJECT_SOURCE_DIR}/packaging/${ZELMIRAN_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The release named in the metadata is the project's version.
configure_file(${PROJECT_SOURCE_DIR}/packaging/${ZELMIRAN_APP_ID}.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/packaging/${ZELMIRAN_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/${ZELMIRAN_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/src/assets/icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME zelmiran.png)
foreach(size 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/zelmiran-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME zelmiran.png)
endforeach()

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelmiran)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zelmiran")
set(CPACK_PACKAGE_CONTACT "Zelmiran maintainers <maintainers@zelmiran.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quran recitation player: live stations and surahs on demand")
set(CPACK_PACKAGE_DESCRIPTION
  "Zelmiran plays Quran recitation from the internet, with an Arabic interface:\n\
one of four live radio stations, or a single surah by one of nine reciters.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zelmiran.example/")
# What the program loads at run time and dpkg-shlibdeps cannot see: Qt's
# platform plugins, libVLC's plugins (http, mms, playlists, MP3, the audio
# outputs), libcurl (loaded when a surah is first played), and a font with
# Arabic glyphs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libqt6widgets6, libqt6dbus6, qt6-qpa-plugins, libvlc5, vlc-plugin-base, libcurl3-gnutls, fonts-noto-core")
# The download button hands the address to the desktop's opener.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
find_program(ZELMIRAN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZELMIRAN_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
