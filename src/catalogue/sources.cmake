target_sources(zelmiran_core PRIVATE
  catalogue/Brand.h
  catalogue/Hosts.h catalogue/Hosts.cpp
  catalogue/Catalogue.h catalogue/Catalogue.cpp
  catalogue/Stations.h catalogue/Stations.cpp
)
