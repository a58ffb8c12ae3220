# The host's Java side as one jar: the player class and the desktop test host. Included from
# engine/java, which owns the bridge that loads it. The jar's path is the target property JAR_FILE of
# vok_host_jar (the app and the JVM tests pass it as the VM's class path).
find_package(Java REQUIRED COMPONENTS Development)
if(NOT Java_VERSION_MAJOR EQUAL 17)
  message(FATAL_ERROR "host/java needs JDK 17 (found ${Java_VERSION}); set JAVA_HOME")
endif()
include(UseJava)

set(CMAKE_JAVA_COMPILE_FLAGS --release 17 -encoding UTF-8 -Xlint:all -Werror)
add_jar(vok_host_jar
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/src/vok/host/VokPlayer.java
    ${CMAKE_CURRENT_LIST_DIR}/src/vok/host/DesktopHostActivity.java
  OUTPUT_NAME vok-host
  OUTPUT_DIR ${CMAKE_BINARY_DIR}/host/java)
