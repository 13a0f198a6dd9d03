# Run by cpack after it has made the packages (CPACK_POST_BUILD_SCRIPTS).
# CPack's -dbgsym packages list their files in md5sums by the absolute path
# of cpack's staging folder, so dpkg cannot check them and two builds differ,
# and they hold the debug files as programs. Each is packed again as
# Debian's own tools make one: md5sums by the path in the package, debug
# files not executable, and the doc folder a link to its program's, whose
# copyright and changelog cover it.
find_program(kx_dpkg_deb dpkg-deb REQUIRED)
set(kx_ddebs)
set(kx_packs)
foreach(file IN LISTS CPACK_PACKAGE_FILES)
  if(file MATCHES "\\.ddeb$")
    list(APPEND kx_ddebs "${file}")
  endif()
endforeach()
if(NOT kx_ddebs)
  file(GLOB kx_ddebs "${CPACK_PACKAGE_DIRECTORY}/*.ddeb")
endif()
foreach(ddeb IN LISTS kx_ddebs)
  get_filename_component(name "${ddeb}" NAME_WE)
  string(REGEX REPLACE "_.*$" "" package "${name}")
  string(REGEX REPLACE "-dbgsym$" "" program "${package}")
  set(root "${CPACK_TOPLEVEL_DIRECTORY}/dbgsym-repack/${package}")
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${root}")
  execute_process(COMMAND "${kx_dpkg_deb}" --raw-extract "${ddeb}" "${root}" COMMAND_ERROR_IS_FATAL ANY)

  file(STRINGS "${root}/DEBIAN/md5sums" lines)
  set(md5sums "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^([0-9a-f]+  ).*/(usr/lib/debug/.*)$" "\\1\\2" line "${line}")
    string(APPEND md5sums "${line}\n")
  endforeach()
  file(WRITE "${root}/DEBIAN/md5sums" "${md5sums}")

  file(GLOB_RECURSE debug_files "${root}/usr/lib/debug/*.debug")
  foreach(debug IN LISTS debug_files)
    file(CHMOD "${debug}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endforeach()
  file(MAKE_DIRECTORY "${root}/usr/share/doc")
  file(CREATE_LINK "${program}" "${root}/usr/share/doc/${package}" SYMBOLIC)

  # Everything dated as the rest of the packages.
  execute_process(COMMAND find "${root}" -exec touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" {} +
                  COMMAND_ERROR_IS_FATAL ANY)
  list(APPEND kx_packs "${root}" "${ddeb}")
endforeach()
# Packed all at once: xz takes seconds on each large debug file.
if(kx_packs)
  execute_process(COMMAND sh -c [[
deb=$1; shift; fail=0; pids=
while [ $# -ge 2 ]; do
  "$deb" --root-owner-group -Zxz --build "$1" "$2" >/dev/null & pids="$pids $!"
  shift 2
done
for p in $pids; do wait "$p" || fail=1; done
exit $fail]] sh "${kx_dpkg_deb}" ${kx_packs} COMMAND_ERROR_IS_FATAL ANY)
endif()
