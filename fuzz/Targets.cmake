# The fuzz targets: name, source, seed corpus in corpus/<name>, optional <name>.dict.
# Read by this folder's project and by the host build's smoke tests (label "fuzz").
set(FUZZ_TARGETS ini int path registry)
set(FUZZ_SOURCE_ini IniFuzz.cpp)
set(FUZZ_SOURCE_int IntFuzz.cpp)
set(FUZZ_SOURCE_path PathFuzz.cpp)
set(FUZZ_SOURCE_registry RegistryFuzz.cpp)
