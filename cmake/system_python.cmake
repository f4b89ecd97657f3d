# The system interpreter: pybind11, pytest, distributed and Pillow come as its Debian packages
# (an interpreter earlier in PATH, such as a version manager's, would not have them).
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3)
endif()
