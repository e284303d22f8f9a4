# pluginlib_export_plugin_description_file() for the stand-in build: lays the description file
# and its ament index entry out under the build's prefix NQ_AMENT_PREFIX as an install would
# (share/<package>/<file>, share/ament_index/resource_index/<category>__pluginlib__plugin/<package>),
# and installs the file. A plugin library built into ${NQ_AMENT_PREFIX}/lib is then found by
# the stand-in's pluginlib::ClassLoader with AMENT_PREFIX_PATH=${NQ_AMENT_PREFIX}.
set(NQ_AMENT_PREFIX ${CMAKE_BINARY_DIR}/ament_prefix CACHE INTERNAL "The stand-in build's ament prefix")

function(pluginlib_export_plugin_description_file plugin_category relative_filename)
  set(package ${PROJECT_NAME})
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/${relative_filename}
    ${NQ_AMENT_PREFIX}/share/${package}/${relative_filename} COPYONLY)
  file(WRITE ${NQ_AMENT_PREFIX}/share/ament_index/resource_index/${plugin_category}__pluginlib__plugin/${package}
    "share/${package}/${relative_filename}\n")
  install(FILES ${relative_filename} DESTINATION share/${package} COMPONENT ${package})
endfunction()
