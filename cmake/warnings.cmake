# --- compiler flags
# Our own targets link vantrel::warnings; third-party code keeps its own flags.
add_library(vantrel_warnings INTERFACE)
add_library(vantrel::warnings ALIAS vantrel_warnings)
target_compile_options(vantrel_warnings INTERFACE -Wall -Wextra -Wpedantic)

option(VANTREL_WERROR "Treat warnings as errors" OFF)
if(VANTREL_WERROR)
  target_compile_options(vantrel_warnings INTERFACE -Werror)
endif()
