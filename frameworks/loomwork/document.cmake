# The toolkit's document base and application controller base.
target_sources(loomwork PRIVATE
  LoomworkDocument.cpp LoomworkDocument.h
  LoomworkAppController.cpp LoomworkAppController.h)
