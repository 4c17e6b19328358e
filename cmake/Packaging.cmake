# The Debian packages, built by `cpack -G DEB` in the build folder (tools/setup.sh package):
#   pelion              the program, pelion-doc, the desktop entry, document type, icon, software-centre
#                       description, translations and manual pages       (install component "pelion")
#   pelion-viewer-link  viewer-host, the CorvelLink plug-in in the host's plug-ins folder, the link
#                       protocol for authors of linked applications and the manual page ("viewerlink")
# The folders' install rules say what goes where; this file only says how the packages are made.
#
# The desktop's caches (MIME database, desktop entries' MIME cache, icon cache) are rebuilt by the
# file triggers of shared-mime-info, desktop-file-utils and hicolor-icon-theme (and mailcap's entries
# from the desktop entry), which dpkg runs when our files land in or leave their folders, so the
# packages carry no maintainer scripts.

set(PELION_PACKAGE_MAINTAINER "Pelion developers <pelion@example.org>"
  CACHE STRING "The Maintainer of the Debian packages")
set(PELION_PACKAGE_RELEASE 1 CACHE STRING "The Debian revision of the packages")

# Every package gets its copyright file and its Debian change log, compressed as Debian wants it.
set(pelion_debian_dir ${CMAKE_BINARY_DIR}/debian)
find_program(PELION_GZIP gzip REQUIRED)
# The change log's date in RFC 5322 form, from the release date (at noon, so that no zone moves it).
execute_process(COMMAND date -u -R -d "${PELION_RELEASE_DATE} 12:00 UTC"
  OUTPUT_VARIABLE PELION_RELEASE_DATE_RFC5322 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
foreach(package IN ITEMS pelion pelion-viewer-link)
  if(package STREQUAL "pelion")
    set(component pelion)
  else()
    set(component viewerlink)
  endif()
  set(PELION_PACKAGE ${package})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${pelion_debian_dir}/${package}/changelog @ONLY)
  add_custom_command(OUTPUT ${pelion_debian_dir}/${package}/changelog.Debian.gz
    COMMAND ${PELION_GZIP} -9nkf ${pelion_debian_dir}/${package}/changelog
    COMMAND ${CMAKE_COMMAND} -E rename ${pelion_debian_dir}/${package}/changelog.gz
      ${pelion_debian_dir}/${package}/changelog.Debian.gz
    DEPENDS ${pelion_debian_dir}/${package}/changelog VERBATIM)
  add_custom_target(debian-changelog-${package} ALL DEPENDS ${pelion_debian_dir}/${package}/changelog.Debian.gz)
  install(FILES ${pelion_debian_dir}/${package}/changelog.Debian.gz ${CMAKE_CURRENT_LIST_DIR}/debian/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelion)
set(CPACK_PACKAGE_VENDOR "The Pelion developers")
set(CPACK_PACKAGE_CONTACT "${PELION_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package's description starts with its own synopsis line; no common summary goes before them.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# What the packages hold is stripped; folders are 0755 whatever the builder's umask.
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL pelion viewerlink)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PELION_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PELION_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PELION_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SOURCE pelion)
# Dependencies are what dpkg-shlibdeps finds the programs and modules linked against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

set(CPACK_DEBIAN_PELION_PACKAGE_NAME pelion)
set(CPACK_DEBIAN_PELION_PACKAGE_SECTION science)
# The document type and the icon reach the desktop through these packages' caches; Qt's own tables
# translate the standard dialogs (file dialogs, message-box buttons), which stay English without them.
set(CPACK_DEBIAN_PELION_PACKAGE_RECOMMENDS "shared-mime-info, hicolor-icon-theme, qt6-translations-l10n")
set(CPACK_DEBIAN_PELION_PACKAGE_SUGGESTS "pelion-viewer-link")
set(CPACK_DEBIAN_PELION_DESCRIPTION
"Brasfield scoring of chest radiographs of children with cystic fibrosis
Pelion keeps one document per child with cystic fibrosis: a series of chest
radiograph examinations, each scored by the Brasfield method. For every
examination it shows the child's age and the total score, and it draws two
graphs over age, the total score and the contribution of each category.
Documents are saved, printed and exported as PDF and PNG; files of the
original Mac program open.
.
The pelion-doc command prints, converts and exports documents without a
display.")

set(CPACK_DEBIAN_VIEWERLINK_PACKAGE_NAME pelion-viewer-link)
set(CPACK_DEBIAN_VIEWERLINK_PACKAGE_SECTION science)
set(CPACK_DEBIAN_VIEWERLINK_DESCRIPTION
"DICOM viewer link: hands studies to a linked application
The CorvelLink plug-in hands the patient details of the study open in the
viewer to a linked application over D-Bus and turns the images that come
back into DICOM secondary-capture files in the viewer's incoming folder.
.
This package holds the viewer-host program, which loads the plug-in, opens
DICOM files and imports what arrives in its incoming folder, and the link
protocol for the authors of linked applications.")

include(CPack)
cpack_add_component(pelion DISPLAY_NAME "Pelion")
cpack_add_component(viewerlink DISPLAY_NAME "Viewer link")
