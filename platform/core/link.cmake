# What the viewer link needs of the platform: distributed notifications and the workspace on D-Bus, main-thread
# calls and thread sleeps on an injectable clock, bitmap image reps and the system log.
target_sources(platform_core PRIVATE
  BitmapImageRep.cpp BitmapImageRep.h
  DistributedNotificationCenter.cpp DistributedNotificationCenter.h
  MainThread.cpp MainThread.h
  SystemLog.cpp SystemLog.h
  Workspace.cpp Workspace.h)
