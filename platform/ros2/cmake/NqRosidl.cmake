# Generates genuine ROS 2 C++ message headers with Debian's rosidl, without ament.
# /usr/bin/rosidl runs /usr/bin/python3 itself; a python3 elsewhere on PATH would not
# have the rosidl modules.
set(NQ_ROSIDL /usr/bin/rosidl CACHE FILEPATH "rosidl command line tool")
if(NOT EXISTS ${NQ_ROSIDL})
  message(FATAL_ERROR "${NQ_ROSIDL} not found: run scripts/install-deps (rosidl-core rosidl-tools python3-ament-index)")
endif()

# Type name -> header base name, as rosidl spells it (UInt16 -> u_int16).
function(nq_rosidl_header_name type out_var)
  string(REGEX REPLACE "(.)([A-Z][a-z]+)" "\\1_\\2" name "${type}")
  string(REGEX REPLACE "([a-z0-9])([A-Z])" "\\1_\\2" name "${name}")
  string(TOLOWER "${name}" name)
  set(${out_var} ${name} PARENT_SCOPE)
endfunction()

# nq_rosidl_generate(<pkg> <src_root> <out_root> <outputs_var>)
# Generates every msg/srv/action of <src_root>/<pkg> into <out_root>/<pkg>; the list of
# top-level headers is appended to <outputs_var>.
function(nq_rosidl_generate pkg src_root out_root outputs_var)
  set(pkg_dir ${src_root}/${pkg})
  file(GLOB defs RELATIVE ${pkg_dir} CONFIGURE_DEPENDS
    ${pkg_dir}/msg/*.msg ${pkg_dir}/srv/*.srv ${pkg_dir}/action/*.action)
  if(NOT defs)
    message(FATAL_ERROR "no interface definitions in ${pkg_dir}")
  endif()
  set(args)
  set(headers)
  set(sources)
  foreach(def ${defs})
    get_filename_component(kind ${def} DIRECTORY)
    get_filename_component(type ${def} NAME_WE)
    nq_rosidl_header_name(${type} header)
    list(APPEND args ${pkg_dir}:${def})
    list(APPEND headers ${out_root}/${pkg}/${kind}/${header}.hpp)
    list(APPEND sources ${pkg_dir}/${def})
  endforeach()
  # The generator leaves unchanged files alone: touch them so the outputs look fresh.
  add_custom_command(
    OUTPUT ${headers}
    COMMAND ${NQ_ROSIDL} generate -t cpp -o ${out_root}/${pkg} ${pkg} ${args} > /dev/null
    COMMAND ${CMAKE_COMMAND} -E touch ${headers}
    DEPENDS ${sources}
    COMMENT "Generating C++ interfaces of ${pkg}"
    VERBATIM)
  set(${outputs_var} ${${outputs_var}} ${headers} PARENT_SCOPE)
endfunction()
