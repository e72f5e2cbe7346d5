target_sources(zelmiran_core PRIVATE
  catalogue/Hosts.h catalogue/Hosts.cpp
)
