target_sources(zelmiran_core PRIVATE assets/assets.qrc)
