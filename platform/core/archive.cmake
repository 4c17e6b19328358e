# The non-keyed archive (typedstream): writer, reader and the error they report.
target_sources(platform_core PRIVATE
  ArchiveError.h TypedStream.h
  Archiver.cpp Archiver.h
  Unarchiver.cpp Unarchiver.h)
if(PELION_FUZZ)
  # Coverage for the fuzz target (tools/fuzz).
  target_compile_options(platform_core PRIVATE -fsanitize=fuzzer-no-link)
endif()
